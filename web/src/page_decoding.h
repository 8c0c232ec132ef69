// The text of a fetched page: what its Content-Type says it is, and its
// bytes decoded by their byte-order mark, the charset the answer names or
// the one its <meta> declares, through the core's code pages.
//
//   const ContentType type = ParseContentType("text/html; charset=KOI8-R");
//   if (IsHtml(type.media_type)) ... DecodePage(body, type.charset) ...
#ifndef TESSARIN_WEB_SRC_PAGE_DECODING_H_
#define TESSARIN_WEB_SRC_PAGE_DECODING_H_

#include <string>
#include <string_view>

#include "tessarin/big_buffer.h"

namespace tessarin::web::internal {

// A Content-Type value taken apart: its media type, lower case, and its
// charset parameter (trimmed, unquoted, lower case; empty when none).
struct ContentType {
  std::string media_type;
  std::string charset;
};
[[nodiscard]] ContentType ParseContentType(std::string_view content_type);

// Returns whether `media_type` (lower case) is one of HTML's.
[[nodiscard]] bool IsHtml(std::string_view media_type);

// Returns whether every byte of `bytes` is ASCII.
[[nodiscard]] bool IsAscii(std::string_view bytes);

// Returns the text of a page: by its byte-order mark (UTF-8, UTF-16LE or
// UTF-16BE, the mark dropped), else in the encoding its Content-Type's
// `charset` names (a label of UTF-16 as UTF-16 of that byte order; a Latin-1
// or ASCII label as windows-1252), else the one its <meta> declares, else
// UTF-8. Bytes that do not decode become U+FFFD; an odd last byte of UTF-16
// is dropped.
[[nodiscard]] TextBuffer DecodePage(std::string_view body, const std::string& charset);

}  // namespace tessarin::web::internal

#endif  // TESSARIN_WEB_SRC_PAGE_DECODING_H_
