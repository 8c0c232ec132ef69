// Small helpers for tests that handle UTF-16 text.
#ifndef TESSARIN_TESTS_SUPPORT_TEST_TEXT_H_
#define TESSARIN_TESTS_SUPPORT_TEST_TEXT_H_

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "text_services.h"
#include "utf16.h"

namespace tessarin::testing {

// Whether the tests run on Windows, whose text services answer otherwise
// than ICU in places (case mapping, code pages, character classes) and which
// has no public suffix list.
#if defined(_WIN32)
inline constexpr bool kOnWindows = true;
#else
inline constexpr bool kOnWindows = false;
#endif

// UTF-8 -> UTF-16, for readable test tables. A byte that begins no
// well-formed sequence becomes U+FFFD.
inline std::u16string U16(std::string_view utf8) {
  std::u16string text;
  const auto* in = reinterpret_cast<const unsigned char*>(utf8.data());
  for (std::size_t at = 0; at < utf8.size();) {
    const unsigned lead = in[at];
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    char32_t c = length <= 1 ? lead : lead & (0x3F >> (length - 1));
    bool whole = length > 0 && at + length <= utf8.size();
    for (std::size_t k = 1; whole && k < length; ++k) {
      whole = (in[at + k] & 0xC0) == 0x80;
      c = c << 6 | (in[at + k] & 0x3F);
    }
    if (!whole) {
      text += u'\uFFFD';
      ++at;
      continue;
    }
    at += length;
    if (c >= 0x10000) {
      text += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      text += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      text += static_cast<char16_t>(c);
    }
  }
  return text;
}

// UTF-16 -> UTF-8, for readable failure messages; a lone surrogate becomes
// U+FFFD.
inline std::string U8(std::u16string_view text) {
  std::string utf8;
  for (std::size_t at = 0; at < text.size();) {
    const char32_t c = internal::NextCodePoint(text, at);
    internal::AppendUtf8(utf8, internal::IsSurrogate(c) ? U'\uFFFD' : c);
  }
  return utf8;
}

// UTF-8 -> the bytes of the same text in `code_page` ("windows-1251", ...),
// for list files written as other programs write them.
inline std::string Encoded(std::string_view utf8, const char* code_page) {
  return internal::EncodeExactly(*internal::CanonicalPageName(code_page), U16(utf8)).value();
}

// Reads a JSON file holding one array of strings; \u escapes may name lone
// surrogates, which are kept as they are.
inline std::vector<std::u16string> ReadJsonStrings(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream content;
  content << file.rdbuf();
  const std::string json = content.str();
  std::vector<std::u16string> strings;
  for (std::size_t at = 0; (at = json.find('"', at)) != std::string::npos;) {
    std::string utf8;
    std::u16string text;
    const auto flush = [&] { text += U16(utf8); utf8.clear(); };
    for (++at; json[at] != '"'; ++at) {
      if (json[at] != '\\') { utf8 += json[at]; continue; }
      const char escaped = json[++at];
      switch (escaped) {
        case 'n': utf8 += '\n'; break;
        case 't': utf8 += '\t'; break;
        case 'r': utf8 += '\r'; break;
        case 'b': utf8 += '\b'; break;
        case 'f': utf8 += '\f'; break;
        case 'u':
          flush();
          text += static_cast<char16_t>(std::stoul(json.substr(at + 1, 4), nullptr, 16));
          at += 4;
          break;
        default: utf8 += escaped;
      }
    }
    flush();
    strings.push_back(text);
    ++at;
  }
  return strings;
}

}  // namespace tessarin::testing

#endif  // TESSARIN_TESTS_SUPPORT_TEST_TEXT_H_
