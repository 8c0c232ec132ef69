// The host parser of the special schemes: IPv4 and IPv6 addresses, and
// domains through the platform's UTS #46.
#ifndef TESSARIN_WEB_SRC_URL_HOST_H_
#define TESSARIN_WEB_SRC_URL_HOST_H_

#include <optional>
#include <string>
#include <string_view>

#include "tessarin/web/url.h"

namespace tessarin::web::url_parts {

// The host parser for a special scheme, `input` not empty; sets `failure`
// where it fails.
std::optional<std::string> ParseHost(std::u16string_view input, UrlFailure& failure);

// Returns `host` where the host parser gives it as it is, which is where
// it is lower-case ASCII letters, digits, '-' and '.', with no punycode
// label, and either does not end in a number or is an IPv4 address in
// dotted decimal, four numbers from 0 to 255 without leading zeros; else
// nothing (the host parser says).
std::optional<std::string> PlainHost(std::u16string_view host);

}  // namespace tessarin::web::url_parts

#endif  // TESSARIN_WEB_SRC_URL_HOST_H_
