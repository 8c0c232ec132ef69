// The HTML standard's character references: named (the standard's table)
// and numeric.
#ifndef TESSARIN_WEB_SRC_HTML_REFERENCES_H_
#define TESSARIN_WEB_SRC_HTML_REFERENCES_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace tessarin::web::html_parts {

// Decodes the character reference whose '&' is text[amp], appending what it
// stands for to `out` (the '&' alone where it is none), and returns the
// position after what it consumed. In an attribute value, a named reference
// without its ';' followed by '=' or a letter or digit stays as written.
std::size_t DecodeReference(std::u16string_view text, std::size_t amp, bool in_attribute,
                            std::u16string& out);

// Decodes the character references of an attribute's value.
void DecodeAttributeValue(std::u16string_view value, std::u16string& out);

}  // namespace tessarin::web::html_parts

#endif  // TESSARIN_WEB_SRC_HTML_REFERENCES_H_
