#include "host_names.h"

#include <libpsl.h>
#include <unicode/uidna.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdint>

namespace tessarin::internal {
namespace {

bool IsAscii(std::u16string_view text) {
  return std::all_of(text.begin(), text.end(), [](char16_t unit) { return unit < 0x80; });
}

bool HasPunycodeLabel(std::u16string_view host) {
  return host.starts_with(u"xn--") || host.find(u".xn--") != std::u16string_view::npos;
}

const UIDNA* Uts46() {
  static const UIDNA* const idna = [] {
    UErrorCode status = U_ZERO_ERROR;
    return uidna_openUTS46(UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_NONTRANSITIONAL_TO_UNICODE,
                           &status);
  }();
  return idna;
}

}  // namespace

std::u16string OtherIdnaForm(std::u16string_view host) {
  const bool ascii = IsAscii(host);
  if (host.empty() || (ascii && !HasPunycodeLabel(host)) || Uts46() == nullptr) return {};
  const auto convert = ascii ? uidna_nameToUnicode : uidna_nameToASCII;
  std::u16string other(host.size() * 2 + 16, u'\0');
  for (;;) {
    UErrorCode status = U_ZERO_ERROR;
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    const std::int32_t length =
        convert(Uts46(), host.data(), static_cast<std::int32_t>(host.size()), other.data(),
                static_cast<std::int32_t>(other.size()), &info, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      other.resize(static_cast<std::size_t>(length));
      continue;
    }
    if (U_FAILURE(status) || info.errors != 0) return {};
    other.resize(static_cast<std::size_t>(length));
    return other == host ? std::u16string() : other;
  }
}

std::u16string_view RegistrableDomain(std::u16string_view host) {
  std::string utf8;
  icu::UnicodeString(host.data(), static_cast<std::int32_t>(host.size())).toUTF8String(utf8);
  const char* domain = psl_registrable_domain(psl_builtin(), utf8.c_str());
  if (domain == nullptr || *domain == '\0') return {};
  // The domain is a tail of the name that begins after a dot: as many dots
  // lead up to it in the host as in its UTF-8 bytes.
  const auto dots = std::count(utf8.c_str(), domain, '.');
  std::size_t start = 0;
  for (std::ptrdiff_t k = 0; k < dots; ++k) start = host.find(u'.', start) + 1;
  return host.substr(start);
}

}  // namespace tessarin::internal
