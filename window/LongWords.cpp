#include "LongWords.h"

#include <algorithm>

namespace tessarin::window {

namespace {

// Returns whether `unit` is white space where a line may break. The
// no-break spaces (U+00A0, U+2007, U+202F) belong to their words.
bool IsBreakingSpace(char16_t unit) {
  return (unit >= 0x09 && unit <= 0x0D) || unit == 0x20 || unit == 0x85 || unit == 0x1680 ||
         (unit >= 0x2000 && unit <= 0x200A && unit != 0x2007) || unit == 0x2028 ||
         unit == 0x2029 || unit == 0x205F || unit == 0x3000;
}

// Appends `word` to `shown`, with breaks as `breaks` says.
void AppendBroken(std::u16string_view word, const LongWordBreaks& breaks, std::u16string& shown) {
  std::size_t line_start = 0;  // the word's start or the last break
  std::size_t copied = 0;
  for (const std::size_t start : breaks.character_starts(word)) {
    if (start <= line_start || start >= word.size() || start - line_start < breaks.every) continue;
    shown.append(word.substr(copied, start - copied));
    shown += breaks.mark;
    line_start = copied = start;
  }
  shown.append(word.substr(copied));
}

}  // namespace

std::u16string WithBreaksInLongWords(std::u16string_view text, const LongWordBreaks& breaks) {
  std::u16string shown;
  shown.reserve(text.size() + text.size() / std::max<std::size_t>(1, breaks.every));
  for (std::size_t start = 0; start < text.size();) {
    if (IsBreakingSpace(text[start])) {
      shown += text[start++];
      continue;
    }
    std::size_t end = start;
    while (end < text.size() && !IsBreakingSpace(text[end])) ++end;
    const std::u16string_view word = text.substr(start, end - start);
    if (word.size() > breaks.longest_word) {
      AppendBroken(word, breaks, shown);
    } else {
      shown += word;
    }
    start = end;
  }
  return shown;
}

}  // namespace tessarin::window
