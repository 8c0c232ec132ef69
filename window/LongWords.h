// Breaking the long words of a message box's text. A message box wraps its
// text at white space only: a file name or a site line longer than a line
// would widen the box past the screen (Windows) or be cut at its edge (Qt).
#ifndef TESSARIN_WINDOW_LONGWORDS_H_
#define TESSARIN_WINDOW_LONGWORDS_H_

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tessarin::window {

// Where a toolkit's message box needs breaks in a word, and what it takes
// for one.
struct LongWordBreaks {
  // A word (a run of characters without white space) up to this many UTF-16
  // code units long stays as it is.
  std::size_t longest_word;
  // In a longer word a break goes in once this many code units have passed
  // since the word's start or the last break, before the next character.
  std::size_t every;
  // What is put in: a line break, or a zero-width space where the box wraps
  // at it as it needs.
  char16_t mark;
  // Returns where the characters of `word` start, ascending, 0 first: the
  // only places a break may go. The toolkit judges what a character is (a
  // surrogate pair, a letter with its combining marks, a joined sequence)
  // as its own text drawing does.
  std::function<std::vector<std::size_t>(std::u16string_view word)> character_starts;
};

// Returns `text` with `breaks.mark` in its words longer than
// `breaks.longest_word`, as `breaks` says, only where
// `breaks.character_starts` lets one go.
[[nodiscard]] std::u16string WithBreaksInLongWords(std::u16string_view text,
                                                   const LongWordBreaks& breaks);

}  // namespace tessarin::window

#endif  // TESSARIN_WINDOW_LONGWORDS_H_
