// Certificates out of PEM text (RFC 7468's strict form, blanks allowed
// within the base64), checked no further than their outer DER SEQUENCE: the
// platform's TLS library reads them whole.
#include "ca_file.h"

#include <cstdint>
#include <optional>

#include "tessarin/errors.h"
#include "tessarin/list_file.h"
#include "tessarin/messages.h"

namespace tessarin::web::internal {
namespace {

constexpr std::string_view kBegin = "-----BEGIN CERTIFICATE-----";
constexpr std::string_view kEnd = "-----END CERTIFICATE-----";

// Returns the value of a base64 digit, or -1 for any other byte.
int Base64Digit(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Returns the bytes that `text` encodes in base64, blanks and line ends
// skipped; nothing when it is not base64 (padding included, and nothing
// after it).
std::optional<std::string> Base64Decoded(std::string_view text) {
  std::string bytes;
  std::uint32_t bits = 0;
  int digits = 0;
  int padding = 0;
  for (const char c : text) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    if (c == '=') {
      ++padding;
      continue;
    }
    const int digit = Base64Digit(c);
    if (digit < 0 || padding > 0) return std::nullopt;
    bits = (bits << 6) | static_cast<std::uint32_t>(digit);
    if (++digits == 4) {
      bytes += static_cast<char>(bits >> 16);
      bytes += static_cast<char>(bits >> 8);
      bytes += static_cast<char>(bits);
      bits = 0;
      digits = 0;
    }
  }
  // What is left: two digits make one byte, three make two, with their "=".
  if (digits == 1 || padding > 2 || (padding > 0 && digits + padding != 4)) return std::nullopt;
  if (digits >= 2) bytes += static_cast<char>(bits >> (digits == 2 ? 4 : 10));
  if (digits == 3) bytes += static_cast<char>(bits >> 2);
  return bytes;
}

// Returns whether `der` is one DER SEQUENCE, its length exactly the rest.
bool IsOneSequence(std::string_view der) {
  if (der.size() < 2 || static_cast<unsigned char>(der[0]) != 0x30) return false;
  const auto first = static_cast<unsigned char>(der[1]);
  std::size_t header = 2;
  std::size_t length = first;
  if (first >= 0x80) {
    const std::size_t count = first & 0x7F;
    if (count == 0 || count > 4 || der.size() < 2 + count) return false;
    length = 0;
    for (std::size_t i = 0; i < count; ++i) {
      length = (length << 8) | static_cast<unsigned char>(der[2 + i]);
    }
    header += count;
  }
  return der.size() - header == length;
}

}  // namespace

std::vector<std::string> PemCertificates(std::string_view pem) {
  std::vector<std::string> certificates;
  for (std::size_t at = pem.find(kBegin); at != std::string_view::npos;
       at = pem.find(kBegin, at)) {
    at += kBegin.size();
    const std::size_t end = pem.find(kEnd, at);
    if (end == std::string_view::npos) break;
    std::optional<std::string> der = Base64Decoded(pem.substr(at, end - at));
    if (der && IsOneSequence(*der)) certificates.push_back(std::move(*der));
    at = end + kEnd.size();
  }
  return certificates;
}

CaFile ReadCaFile(const std::string& path) {
  const std::filesystem::path file = PathFromArgument(path);
  const ByteBuffer bytes = ReadListFile(file);
  CaFile authorities{std::string(bytes.data(), bytes.size()), {}};
  authorities.certificates = PemCertificates(authorities.pem);
  if (authorities.certificates.empty()) {
    throw MakeFileError(FileError::Kind::kOpen, file, Text(Message::kNoCertificate));
  }
  return authorities;
}

}  // namespace tessarin::web::internal
