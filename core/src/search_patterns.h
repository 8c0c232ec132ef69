// The patterns of the report's one search over the site list (report.cpp):
// the expected entries and the forms of them that the hints look for.
#ifndef TESSARIN_CORE_SRC_SEARCH_PATTERNS_H_
#define TESSARIN_CORE_SRC_SEARCH_PATTERNS_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tessarin/big_buffer.h"
#include "tessarin/link_list.h"

namespace tessarin::internal {

// What the one search over the site list looks for: every expected entry,
// as pattern i for expected line i, then the forms of the entries that the
// space, www and idn hints look for, where they apply. Which entries are
// missing is known only once the search is done, so every entry's forms are
// looked for.
class SearchPatterns {
 public:
  static constexpr std::size_t kNoPattern = SIZE_MAX;
  // The patterns of one entry's forms, or kNoPattern where a hint does not
  // apply (the cut hint looks for the entry itself).
  struct Forms {
    std::size_t trimmed = kNoPattern;     // without leading and trailing white space
    std::size_t www_rest = kNoPattern;    // what follows "www."
    std::size_t other_idna = kNoPattern;  // the other IDNA form
  };

  explicit SearchPatterns(const LinkList& expected);

  [[nodiscard]] std::span<const std::u16string_view> patterns() const { return patterns_; }
  [[nodiscard]] const Forms& forms(std::size_t expected_line) const {
    return forms_[expected_line];
  }
  // Returns how many expected lines there are, and how many of their
  // entries are not empty.
  [[nodiscard]] std::size_t lines() const { return forms_.size(); }
  [[nodiscard]] std::size_t entries() const { return entries_; }

 private:
  // Adds the forms of the entry of expected line i, the other IDNA form to
  // idna_text_ for now.
  void AddFormsOf(std::size_t i);

  // Returns the pattern number of `form`, a new pattern, or kNoPattern for
  // an empty one.
  std::size_t Add(std::u16string_view form);

  BigVector<std::u16string_view> patterns_;
  BigVector<Forms> forms_;    // by expected line
  std::u16string idna_text_;  // the other IDNA forms, one after another
  std::vector<std::pair<std::size_t, std::size_t>> idna_ends_;  // expected line, end in idna_text_
  std::size_t entries_ = 0;
};

}  // namespace tessarin::internal

#endif  // TESSARIN_CORE_SRC_SEARCH_PATTERNS_H_
