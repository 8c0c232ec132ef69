// ASCII classes and case in text of any unit (bytes, UTF-16 units, code
// points), whatever the units beyond ASCII are: no locale, no Unicode, no
// unit from 0x80 up a letter or a digit, each its own case. For the syntax
// of URLs, HTML, HTTP, robots.txt, sitemaps and file names, where only ASCII
// letters have a case.
#ifndef TESSARIN_ASCII_H_
#define TESSARIN_ASCII_H_

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <string>
#include <string_view>

namespace tessarin {

// The classes take any unit as a code point: a byte from 0x80 up (a
// negative char) is none of them.
constexpr bool IsAsciiDigit(char32_t c) { return c >= U'0' && c <= U'9'; }
constexpr bool IsAsciiAlpha(char32_t c) {
  return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
}
constexpr bool IsAsciiAlnum(char32_t c) { return IsAsciiAlpha(c) || IsAsciiDigit(c); }
constexpr bool IsAsciiHexDigit(char32_t c) {
  return IsAsciiDigit(c) || (c >= U'a' && c <= U'f') || (c >= U'A' && c <= U'F');
}

// A unit of text: char (UTF-8 or other bytes), char16_t, char32_t.
template <class Unit>
concept TextUnit =
    std::same_as<Unit, char> || std::same_as<Unit, char16_t> || std::same_as<Unit, char32_t>;

// Returns `c` in lower case where it is an ASCII capital, else `c` itself.
template <TextUnit Unit>
constexpr Unit AsciiToLower(Unit c) {
  return c >= Unit{'A'} && c <= Unit{'Z'} ? static_cast<Unit>(c - Unit{'A'} + Unit{'a'}) : c;
}

// Returns the value of a hexadecimal digit of either case, or -1 for any
// other unit.
constexpr int AsciiHexDigitValue(char32_t c) {
  if (IsAsciiDigit(c)) return static_cast<int>(c - U'0');
  const char32_t lower = AsciiToLower(c);
  return lower >= U'a' && lower <= U'f' ? static_cast<int>(lower - U'a') + 10 : -1;
}

namespace ascii_internal {

// The code point of `unit`; a byte from 0x80 up, which is part of a
// character and no character itself, as a value no unit has.
template <TextUnit Unit>
constexpr char32_t CodePointOf(Unit unit) {
  if constexpr (std::same_as<Unit, char>) {
    const auto byte = static_cast<unsigned char>(unit);
    return byte < 0x80 ? char32_t{byte} : char32_t{0x110000} + byte;
  } else {
    return unit;
  }
}

template <TextUnit A, TextUnit B>
constexpr bool Equal(std::basic_string_view<A> a, std::basic_string_view<B> b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](A x, B y) {
           return AsciiToLower(CodePointOf(x)) == AsciiToLower(CodePointOf(y));
         });
}

}  // namespace ascii_internal

// Returns whether texts `a` and `b` are the same but for ASCII case.
constexpr bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return ascii_internal::Equal(a, b);
}
constexpr bool EqualsIgnoringAsciiCase(std::u16string_view a, std::u16string_view b) {
  return ascii_internal::Equal(a, b);
}
constexpr bool EqualsIgnoringAsciiCase(std::u16string_view a, std::string_view b) {
  return ascii_internal::Equal(a, b);
}

constexpr bool StartsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         EqualsIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

constexpr bool EndsWithIgnoringAsciiCase(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         EqualsIgnoringAsciiCase(text.substr(text.size() - suffix.size()), suffix);
}

// Returns whether every unit of `text` is ASCII.
constexpr bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}
constexpr bool IsAscii(std::u16string_view text) {
  return std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x80; });
}

// Returns `text` with its ASCII capitals in lower case.
inline std::string AsciiLowered(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) c = AsciiToLower(c);
  return lowered;
}

// Returns `text` without the bytes of `blanks` at either end.
constexpr std::string_view TrimAscii(std::string_view text, std::string_view blanks) {
  const std::size_t start = text.find_first_not_of(blanks);
  if (start == std::string_view::npos) return {};
  return text.substr(start, text.find_last_not_of(blanks) + 1 - start);
}

}  // namespace tessarin

#endif  // TESSARIN_ASCII_H_
