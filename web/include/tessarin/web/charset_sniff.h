// SniffMetaCharset: the encoding a page's bytes declare in a <meta>, found
// as the HTML standard's prescan of a byte stream finds it.
#ifndef TESSARIN_WEB_CHARSET_SNIFF_H_
#define TESSARIN_WEB_CHARSET_SNIFF_H_

#include <optional>
#include <string>
#include <string_view>

namespace tessarin::web {

// The number of bytes the prescan looks at.
inline constexpr std::size_t kCharsetPrescanBytes = 1024;

// Returns the encoding label that the first kCharsetPrescanBytes of `bytes`
// declare, by <meta charset="..."> or by <meta http-equiv="Content-Type"
// content="...; charset=...">, skipping comments and other tags as the
// prescan does; ASCII white space trimmed and ASCII lower case ("utf-8",
// "windows-1251", "cp1251"). A UTF-16 label reads "utf-8" (a page
// that could declare itself in ASCII is not UTF-16), and "x-user-defined"
// reads "windows-1252". Nothing when no <meta> declares one. The label is
// not checked against the known encodings: an unknown one is returned
// as it is, for the caller's code pages to refuse.
[[nodiscard]] std::optional<std::string> SniffMetaCharset(std::string_view bytes);

}  // namespace tessarin::web

#endif  // TESSARIN_WEB_CHARSET_SNIFF_H_
