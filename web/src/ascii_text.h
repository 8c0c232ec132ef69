// What the readers of robots.txt and sitemaps share: ASCII case and digits
// in byte text, whatever the bytes beyond ASCII are.
#ifndef TESSARIN_WEB_SRC_ASCII_TEXT_H_
#define TESSARIN_WEB_SRC_ASCII_TEXT_H_

#include <algorithm>
#include <string_view>

namespace tessarin::web::internal {

constexpr char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Returns whether `a` and `b` are equal with ASCII letters of either case.
constexpr bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return AsciiLower(x) == AsciiLower(y);
         });
}

constexpr bool StartsIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualIgnoringCase(text.substr(0, prefix.size()), prefix);
}

// Returns the value of a hexadecimal digit, or -1 for any other byte.
constexpr int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  const char lower = AsciiLower(c);
  return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
}

// Returns `text` without the bytes of `blanks` at either end.
constexpr std::string_view Trim(std::string_view text, std::string_view blanks) {
  const std::size_t start = text.find_first_not_of(blanks);
  if (start == std::string_view::npos) return {};
  return text.substr(start, text.find_last_not_of(blanks) + 1 - start);
}

}  // namespace tessarin::web::internal

#endif  // TESSARIN_WEB_SRC_ASCII_TEXT_H_
