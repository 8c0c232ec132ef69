// The shortcuts ParseUrl takes for the URLs pages and crawlers hold most.
#ifndef TESSARIN_WEB_SRC_URL_PLAIN_H_
#define TESSARIN_WEB_SRC_URL_PLAIN_H_

#include <string_view>

#include "tessarin/web/url.h"

namespace tessarin::web::url_parts {

// The URLs pages and crawlers hold most, resolved without the parser's
// states: a reference (a path from the root, a path relative to the base's,
// a query or a fragment) against a special base, or an absolute URL of a
// special scheme with a plain host (PlainHost) and maybe a port; of ASCII
// that needs no encoding (so no control character: no tab or newline
// either), with no dot segment, no backslash, no user name or password and
// no ':' where it could end a scheme. Where the input is no such URL, the
// parser reads it.

// Resolves `input` into `url`, empty, where it is such a reference; returns
// whether it is.
bool ResolvePlainReference(std::u16string_view input, const Url& base, Url& url);

// Parses `input` into `url`, empty, where it is such an absolute URL;
// returns whether it is.
bool ParsePlainAbsolute(std::u16string_view input, Url& url);

}  // namespace tessarin::web::url_parts

#endif  // TESSARIN_WEB_SRC_URL_PLAIN_H_
