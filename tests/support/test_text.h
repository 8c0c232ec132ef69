// Small helpers for tests that handle UTF-16 text.
#ifndef TESSARIN_TESTS_TEST_TEXT_H_
#define TESSARIN_TESTS_TEST_TEXT_H_

#include <unicode/unistr.h>

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace tessarin::testing {

// UTF-8 -> UTF-16, for readable test tables.
inline std::u16string U16(std::string_view utf8) {
  const icu::UnicodeString text = icu::UnicodeString::fromUTF8(
      icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
  return std::u16string(text.getBuffer(), static_cast<std::size_t>(text.length()));
}

// UTF-16 -> UTF-8, for readable failure messages.
inline std::string U8(std::u16string_view text) {
  std::string utf8;
  icu::UnicodeString(text.data(), static_cast<int32_t>(text.size())).toUTF8String(utf8);
  return utf8;
}

// UTF-8 -> the bytes of the same text in `code_page` ("windows-1251", ...),
// for list files written as other programs write them.
inline std::string Encoded(std::string_view utf8, const char* code_page) {
  const icu::UnicodeString text = icu::UnicodeString::fromUTF8(
      icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
  const int32_t size = text.extract(0, text.length(), nullptr, 0u, code_page);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  text.extract(0, text.length(), bytes.data(), static_cast<uint32_t>(bytes.size()), code_page);
  return bytes;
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

#endif  // TESSARIN_TESTS_TEST_TEXT_H_
