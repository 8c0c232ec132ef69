// Host names as the URL parser and the report take them: the code points
// that no host name holds, the other IDNA form of a host, the host without
// its port, names in their ASCII form and the registrable domain of a host.
#ifndef TESSARIN_CORE_INTERNAL_HOST_NAMES_H_
#define TESSARIN_CORE_INTERNAL_HOST_NAMES_H_

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tessarin::internal {

// The forbidden domain code points, by code point below 0x80: the C0
// controls, space, "#", "%", "/", ":", "<", ">", "?", "@", "[", "\", "]",
// "^", "|" and DEL.
inline constexpr std::array<bool, 0x80> kForbiddenInDomain = [] {
  std::array<bool, 0x80> forbidden{};
  for (std::size_t c = 0; c <= 0x20; ++c) forbidden[c] = true;
  forbidden[0x7F] = true;
  for (const char c : std::string_view("#%/:<>?@[\\]^|"))
    forbidden[static_cast<unsigned char>(c)] = true;
  return forbidden;
}();

// Returns whether a host name may not hold `c`, a unit of ASCII, UTF-16 or
// a code point; no unit from 0x80 up is forbidden.
constexpr bool IsForbiddenDomainCodePoint(char32_t c) { return c < 0x80 && kForbiddenInDomain[c]; }

// Returns the other IDNA form of `host`: ToASCII of a host holding any
// non-ASCII unit, ToUnicode of an ASCII host with a label that starts with
// "xn--". Returns the empty string for any other host, when the conversion
// (UTS #46) reports an error or gives no valid host name (one that holds a
// forbidden domain code point; UTS #46 itself lets a space through, U+00A0
// maps to one), and when the other form is the host itself.
[[nodiscard]] std::u16string OtherIdnaForm(std::u16string_view host);

// Returns `host` without the port that may follow it: "a.example:8080" and
// "a.example:" give "a.example".
[[nodiscard]] std::u16string_view WithoutPort(std::u16string_view host);

// Names in their ASCII form, label by label: a label holding any non-ASCII
// unit becomes its ToASCII form, where that is a valid label; every other
// label stays as it is. So the names of one domain in Unicode, in punycode,
// or partly in each, have one ASCII form. Labels recently converted are
// kept, for the top-level domains that many names share.
class AsciiNames {
 public:
  // Returns the ASCII form of `name`, which views `name` itself or this
  // object's storage until the next call.
  std::u16string_view Of(std::u16string_view name);

 private:
  static constexpr std::size_t kLabelsKept = 256;

  std::u16string_view Label(std::u16string_view label);

  std::u16string name_;
  std::unordered_map<std::u16string, std::u16string> labels_;
};

// Returns the registrable domain of `host` (see RegistrableDomain in
// text_services.h), its port aside, in its ASCII form; empty where it has
// none.
[[nodiscard]] std::u16string SiteOf(std::u16string_view host, AsciiNames& ascii);

}  // namespace tessarin::internal

#endif  // TESSARIN_CORE_INTERNAL_HOST_NAMES_H_
