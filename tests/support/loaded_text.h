// The list text that loading makes of a file's decoded text, written from the
// line rules alone: the text ends at the first U+0000, and CR LF, a lone CR
// and a lone LF each become one CR LF.
#ifndef TESSARIN_TESTS_SUPPORT_LOADED_TEXT_H_
#define TESSARIN_TESTS_SUPPORT_LOADED_TEXT_H_

#include <string>
#include <string_view>

namespace tessarin::testing {

inline std::u16string LoadedText(std::u16string_view decoded) {
  decoded = decoded.substr(0, decoded.find(u'\0'));
  std::u16string text;
  for (std::size_t i = 0; i < decoded.size(); ++i) {
    const char16_t unit = decoded[i];
    if (unit != u'\r' && unit != u'\n') {
      text += unit;
      continue;
    }
    text += u"\r\n";
    if (unit == u'\r' && i + 1 < decoded.size() && decoded[i + 1] == u'\n') ++i;
  }
  return text;
}

}  // namespace tessarin::testing

#endif  // TESSARIN_TESTS_SUPPORT_LOADED_TEXT_H_
