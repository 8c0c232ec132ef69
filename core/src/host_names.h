// What the report's hints need to know about host names: their other IDNA
// form (ICU's UTS #46 processing) and their registrable domain (the public
// suffix list built into libpsl).
#ifndef TESSARIN_CORE_SRC_HOST_NAMES_H_
#define TESSARIN_CORE_SRC_HOST_NAMES_H_

#include <string>
#include <string_view>

namespace tessarin::internal {

// Returns the other IDNA form of `host`: UTS #46 ToASCII of a host holding
// any non-ASCII unit, ToUnicode of an ASCII host with a label that starts
// with "xn--" (nontransitional processing both ways). Returns the empty
// string for any other host, when the conversion reports an error, and when
// the other form is the host itself.
[[nodiscard]] std::u16string OtherIdnaForm(std::u16string_view host);

// Returns the registrable domain of `host`, a lower-case name in Unicode or
// punycode, as a view of the labels of `host` it ends with; the empty view
// when it has none (a public suffix, say, or no name at all).
[[nodiscard]] std::u16string_view RegistrableDomain(std::u16string_view host);

}  // namespace tessarin::internal

#endif  // TESSARIN_CORE_SRC_HOST_NAMES_H_
