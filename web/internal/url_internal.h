// What url.cpp shows its tests beside url.h.
#ifndef TESSARIN_WEB_INTERNAL_URL_INTERNAL_H_
#define TESSARIN_WEB_INTERNAL_URL_INTERNAL_H_

#include <optional>
#include <string_view>

#include "tessarin/web/url.h"

namespace tessarin::web::internal {

// Parses `input` as ParseUrl does, always by the standard's state machine
// and the host parser: without the shortcuts ParseUrl takes for the plain
// URLs pages and crawlers hold most (references against a special base and
// absolute URLs of a special scheme, of ASCII that needs no encoding, and
// hosts the host parser leaves as they are). The URL fuzz target checks
// that the two agree.
[[nodiscard]] std::optional<Url> ParseUrlByStates(std::u16string_view input, const Url* base,
                                                  UrlFailure* failure = nullptr);

}  // namespace tessarin::web::internal

#endif  // TESSARIN_WEB_INTERNAL_URL_INTERNAL_H_
