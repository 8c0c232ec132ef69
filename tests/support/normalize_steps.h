// Link normalisation written out step by step, straight from its
// definition, as the second opinion that tests and fuzz targets compare the
// one-pass NormalizeLink with.
#ifndef TESSARIN_TESTS_SUPPORT_NORMALIZE_STEPS_H_
#define TESSARIN_TESTS_SUPPORT_NORMALIZE_STEPS_H_

#include <string>
#include <string_view>

#if defined(_WIN32)
#include "text_services.h"
#else
#include <unicode/uchar.h>
#endif

namespace tessarin::testing {

// The lower case of a line. On Linux ICU's simple mapping of each unit, asked
// directly; Windows has no second case mapping to ask, so there the steps
// take the core's own (its cases are tested apart), and test the pipeline.
inline void LowerCaseStep(std::u16string& text) {
#if defined(_WIN32)
  internal::LowerCaseInPlace(text.data(), text.size());
#else
  for (char16_t& unit : text) {
    const UChar32 lower = u_tolower(unit);
    if (lower <= 0xFFFF) unit = static_cast<char16_t>(lower);
  }
#endif
}

// ReplaceAll as defined: find the pattern in the rest, cut the rest to start
// at it, take the head of the result before it, drop the pattern from the
// rest, join head, replacement and rest.
inline std::u16string LiteralReplaceAll(std::u16string_view source, std::u16string_view pattern,
                                        std::u16string_view replacement) {
  std::u16string result(source);
  std::u16string rest(source);
  std::size_t p;
  while (!pattern.empty() && (p = rest.find(pattern)) != std::u16string::npos) {
    rest = rest.substr(p);
    const std::u16string head = result.substr(0, result.size() - rest.size());
    rest = rest.substr(pattern.size());
    result = head + std::u16string(replacement) + rest;
  }
  return result;
}

// Lower-case each unit, remove every "http://" and then every "https://",
// turn backslashes into slashes, cut before the first "/" and then ";".
inline std::u16string NormalizeStepByStep(std::u16string_view line) {
  std::u16string text(line);
  LowerCaseStep(text);
  text = LiteralReplaceAll(text, u"http://", u"");
  text = LiteralReplaceAll(text, u"https://", u"");
  text = LiteralReplaceAll(text, u"\\", u"/");
  text = text.substr(0, text.find(u'/'));
  return text.substr(0, text.find(u';'));
}

}  // namespace tessarin::testing

#endif  // TESSARIN_TESTS_SUPPORT_NORMALIZE_STEPS_H_
