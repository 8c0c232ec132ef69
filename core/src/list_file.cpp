#include "tessarin/list_file.h"

#include <optional>

#include "text_services.h"
#include "utf16.h"

namespace tessarin {
namespace {

constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

TextBuffer DecodeUtf16(std::string_view bytes, bool big_endian) {
  TextBuffer text(bytes.size() / 2, u'\0');  // an odd last byte is ignored
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned first = data[2 * i];
    const unsigned second = data[2 * i + 1];
    text[i] = static_cast<char16_t>(big_endian ? (first << 8 | second) : (second << 8 | first));
  }
  return text;
}

// Returns `text` in UTF-16 after its byte-order mark, every code unit as it
// is (lone surrogates too).
std::string EncodeUtf16(std::u16string_view text, bool big_endian) {
  std::string bytes(big_endian ? kUtf16BeMark : kUtf16LeMark);
  bytes.reserve(bytes.size() + 2 * text.size());
  for (const char16_t unit : text) {
    const auto low = static_cast<char>(unit & 0xFF);
    const auto high = static_cast<char>(unit >> 8);
    bytes.push_back(big_endian ? high : low);
    bytes.push_back(big_endian ? low : high);
  }
  return bytes;
}

// Returns whether a list saved in `code_page` is UTF-16 big-endian (false:
// little-endian), when the code page is UTF-16: UTF-16BE and its aliases are
// big-endian, UTF-16LE and plain UTF-16 little-endian, as Windows writes it.
std::optional<bool> Utf16BigEndian(const CodePage& code_page) {
  const std::string& name = code_page.name();  // "UTF-16BE,version=1" and the like too
  if (name.starts_with("UTF-16BE")) return true;
  if (name.starts_with("UTF-16")) return false;
  return std::nullopt;
}

// Returns whether `at` is a place in `text` before the text's end, its first
// U+0000 (npos never is).
bool WithinText(std::u16string_view text, std::size_t at) {
  return at < text.size() && text.substr(0, at).find(u'\0') == std::u16string_view::npos;
}

// Returns whether `bytes` begin like a byte-order mark, which a reader would
// take for one and drop (U+FEFF in UTF-8, "яю" in windows-1251).
bool BeginsWithMark(std::string_view bytes) {
  return bytes.starts_with(kUtf16LeMark) || bytes.starts_with(kUtf16BeMark) ||
         bytes.starts_with(kUtf8Mark);
}

// What UTF-8 bytes hold beyond ASCII: well-formed sequences of more than one
// byte, and malformed ones, each a run of bytes that reads as one U+FFFD (a
// byte that begins no sequence, or the longest start of one that breaks
// off), with the number of their bytes.
struct Utf8Tally {
  std::size_t multibyte = 0;
  std::size_t malformed = 0;
  std::size_t malformed_bytes = 0;
};

Utf8Tally TallyUtf8(std::string_view bytes) {
  Utf8Tally tally;
  for (std::size_t at = 0; at < bytes.size();) {
    const internal::Utf8Step step = internal::NextUtf8Step(bytes, at);
    if (!step.well_formed) {
      ++tally.malformed;
      tally.malformed_bytes += step.length;
    } else if (step.length > 1) {
      ++tally.multibyte;
    }
    at += step.length;
  }
  return tally;
}

}  // namespace

TextBuffer DecodeListBytes(std::string_view bytes, const CodePage& code_page,
                           ListReading* reading) {
  if (reading != nullptr) *reading = ListReading();
  if (bytes.starts_with(kUtf16LeMark)) return DecodeUtf16(bytes.substr(2), false);
  if (bytes.starts_with(kUtf16BeMark)) return DecodeUtf16(bytes.substr(2), true);
  if (bytes.starts_with(kUtf8Mark)) return internal::DecodeUtf8(bytes.substr(3));
  if (!code_page.IsUtf8()) return internal::Decode(code_page.name(), bytes);
  if (!code_page.FallsBack()) return internal::DecodeUtf8(bytes);

  std::size_t malformed_at = 0;
  TextBuffer text = internal::DecodeUtf8(bytes, &malformed_at);
  if (!WithinText(text, malformed_at)) return text;
  // Damage leaves a list UTF-8 with a few malformed sequences among many
  // well-formed ones; a list in an 8-bit or East Asian code page makes a
  // malformed sequence of nearly every character beyond ASCII.
  const Utf8Tally tally = TallyUtf8(bytes.substr(0, bytes.find('\0')));
  if (tally.malformed <= tally.multibyte) {
    if (reading != nullptr) reading->malformed_bytes = tally.malformed_bytes;
    return text;
  }
  CodePage read_as = code_page.FallbackFor(bytes);
  text = internal::Decode(read_as.name(), bytes);
  if (reading != nullptr) reading->fallback = std::move(read_as);
  return text;
}

std::string SiteListBytes(const std::vector<std::string>& links) {
  std::string bytes;
  for (const std::string& link : links) {
    bytes += link;
    bytes += "\r\n";
  }
  return bytes;
}

std::string EncodeListText(const LinkList& list, const CodePage& code_page) {
  const std::u16string text = list.Text();
  // With its mark, which any reader takes, whatever code page it is given.
  if (const std::optional<bool> big_endian = Utf16BigEndian(code_page)) {
    return EncodeUtf16(text, *big_endian);
  }
  auto bytes = internal::EncodeExactly(code_page.name(), text);
  // Some converters drop characters without reporting them (CR, C1 controls
  // and U+FEFF in x11-compound-text, say): only bytes that read back as the
  // very same text count as exact.
  if (bytes && !BeginsWithMark(*bytes) &&
      std::u16string_view(DecodeListBytes(*bytes, code_page)) == text) {
    return *std::move(bytes);
  }
  if ((bytes = internal::EncodeExactly("UTF-8", text))) return std::string(kUtf8Mark) + *bytes;
  return EncodeUtf16(text, false);  // lone surrogates: only UTF-16 keeps them
}

}  // namespace tessarin
