#include "FormatText.h"

std::u16string FormatText(std::u16string_view pattern,
                          std::initializer_list<std::u16string_view> arguments) {
  std::u16string text;
  text.reserve(pattern.size());
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char16_t next = i + 1 < pattern.size() ? pattern[i + 1] : u'\0';
    const auto argument = static_cast<std::size_t>(next - u'1');
    if (pattern[i] == u'%' && next >= u'1' && next <= u'9' && argument < arguments.size()) {
      text += arguments.begin()[argument];
      ++i;
    } else {
      text += pattern[i];
    }
  }
  return text;
}

std::u16string DecimalText(tessarin::LinkList::Index number) {
  const std::string digits = std::to_string(number);
  return std::u16string(digits.begin(), digits.end());
}
