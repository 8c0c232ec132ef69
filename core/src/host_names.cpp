// Host names: the IDNA forms through the platform's UTS #46 (text_services.h),
// the ASCII form of names label by label, and registrable domains.
#include "host_names.h"

#include <algorithm>
#include <utility>

#include "tessarin/ascii.h"
#include "text_services.h"

namespace tessarin::internal {
namespace {

bool HasPunycodeLabel(std::u16string_view host) {
  return host.starts_with(u"xn--") || host.find(u".xn--") != std::u16string_view::npos;
}

// Whether `name`, the result of a UTS #46 conversion, is a host name that
// a browser takes: empty, or free of the forbidden domain code points. UTS
// #46 itself lets a space through (U+00A0 maps to one).
bool IsValidHostName(std::u16string_view name) {
  return std::none_of(name.begin(), name.end(),
                      [](char16_t unit) { return IsForbiddenDomainCodePoint(unit); });
}

// Returns `host` converted by UTS #46 (ToASCII or ToUnicode), or the empty
// string where the conversion reports an error or gives no valid host name.
std::u16string ConvertedHostName(std::u16string_view host, bool to_ascii) {
  std::u16string converted = IdnaConvert(host, to_ascii);
  return IsValidHostName(converted) ? converted : std::u16string();
}

}  // namespace

std::u16string OtherIdnaForm(std::u16string_view host) {
  const bool ascii = IsAscii(host);
  if (host.empty() || (ascii && !HasPunycodeLabel(host))) return {};
  std::u16string other = ConvertedHostName(host, !ascii);
  return other == host ? std::u16string() : other;
}

std::u16string_view WithoutPort(std::u16string_view host) {
  const std::size_t colon = host.rfind(u':');
  if (colon == std::u16string_view::npos) return host;
  const std::u16string_view port = host.substr(colon + 1);
  const bool digits = std::all_of(port.begin(), port.end(), IsAsciiDigit);
  return digits ? host.substr(0, colon) : host;
}

std::u16string_view AsciiNames::Of(std::u16string_view name) {
  if (IsAscii(name)) return name;
  name_.clear();
  for (std::size_t start = 0;;) {
    const std::size_t dot = std::min(name.find(u'.', start), name.size());
    name_ += Label(name.substr(start, dot - start));
    if (dot == name.size()) break;
    name_ += u'.';
    start = dot + 1;
  }
  return name_;
}

std::u16string_view AsciiNames::Label(std::u16string_view label) {
  if (IsAscii(label)) return label;
  const auto kept = labels_.find(std::u16string(label));
  if (kept != labels_.end()) return kept->second;
  std::u16string ascii = ConvertedHostName(label, true);
  if (ascii.empty() || ascii.find(u'.') != std::u16string::npos) ascii = label;
  if (labels_.size() == kLabelsKept) labels_.clear();
  return labels_.emplace(label, std::move(ascii)).first->second;
}

std::u16string SiteOf(std::u16string_view host, AsciiNames& ascii) {
  return std::u16string(ascii.Of(RegistrableDomain(WithoutPort(host))));
}

}  // namespace tessarin::internal
