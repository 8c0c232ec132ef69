#include "LongWords.h"

#include <algorithm>
#include <iterator>

namespace {

// Returns whether `unit` is white space where a line may break. The
// no-break spaces (U+00A0, U+2007, U+202F) belong to their words.
bool IsBreakingSpace(char16_t unit) {
  return (unit >= 0x09 && unit <= 0x0D) || unit == 0x20 || unit == 0x85 || unit == 0x1680 ||
         (unit >= 0x2000 && unit <= 0x200A && unit != 0x2007) || unit == 0x2028 ||
         unit == 0x2029 || unit == 0x205F || unit == 0x3000;
}

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The code points that join the character before them rather than start
// one: the combining marks of the common scripts, the variation selectors,
// the emoji skin tones and tags. A mark missing here only lets a break in
// before it.
struct Range {
  char32_t first;
  char32_t last;
};
constexpr Range kJoiningCodePoints[] = {
    {0x0300, 0x036F},   {0x0483, 0x0489},   {0x0591, 0x05C7},   {0x0610, 0x061A},
    {0x064B, 0x065F},   {0x0670, 0x0670},   {0x06D6, 0x06ED},   {0x0900, 0x0903},
    {0x093A, 0x094F},   {0x0951, 0x0957},   {0x0962, 0x0963},   {0x1AB0, 0x1AFF},
    {0x1DC0, 0x1DFF},   {0x200C, 0x200D},   {0x20D0, 0x20FF},   {0x302A, 0x302F},
    {0x3099, 0x309A},   {0xFE00, 0xFE0F},   {0xFE20, 0xFE2F},   {0x1F3FB, 0x1F3FF},
    {0xE0020, 0xE007F}, {0xE0100, 0xE01EF}};

bool Joins(char32_t code_point) {
  return std::any_of(std::begin(kJoiningCodePoints), std::end(kJoiningCodePoints),
                     [code_point](const Range& range) {
                       return code_point >= range.first && code_point <= range.last;
                     });
}

// Returns whether the unit at `at` in `word` (not its first) starts a
// character, so that a break may go before it.
bool StartsCharacter(std::u16string_view word, std::size_t at) {
  const char16_t unit = word[at];
  if (IsLowSurrogate(unit) || word[at - 1] == 0x200D) return false;
  char32_t code_point = unit;
  if (IsHighSurrogate(unit) && at + 1 < word.size() && IsLowSurrogate(word[at + 1])) {
    code_point = 0x10000 + ((char32_t{unit} - 0xD800) << 10) + (word[at + 1] - 0xDC00);
  }
  return !Joins(code_point);
}

// Appends `word` to `shown`, with breaks as `breaks` says.
void AppendBroken(std::u16string_view word, const LongWordBreaks& breaks, std::u16string& shown) {
  std::size_t run = 0;  // units since the word's start or the last break
  for (std::size_t at = 0; at < word.size(); ++at) {
    if (at > 0 && run >= breaks.every && StartsCharacter(word, at)) {
      shown += breaks.mark;
      run = 0;
    }
    shown += word[at];
    ++run;
  }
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
