// Where patterns occur within the site list, and how: the search the report
// makes its evidence with (report.cpp), read as the classification reads the
// lines (classify.h).
#ifndef TESSARIN_CORE_INTERNAL_OCCURRENCES_H_
#define TESSARIN_CORE_INTERNAL_OCCURRENCES_H_

#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "tessarin/link_list.h"

namespace tessarin {

// Where one pattern occurs within the site list, as FindOccurrences finds it.
// Site lines are numbered from 0, as in LinkList.
struct Occurrences {
  static constexpr LinkList::Index kNoLine = -1;

  LinkList::Index first_line = kNoLine;          // the first site line that contains it
  LinkList::Index lines = 0;                     // how many site lines contain it
  LinkList::Index first_bounded_line = kNoLine;  // the first site line holding it bounded
  LinkList::Index first_whole_line = kNoLine;    // the first holding it as a whole host name
};

// Returns, for each of `patterns`, where it occurs within the lines of `site`,
// read as FindExpected reads them: a pattern occurs somewhere exactly when
// FindExpected would find it as an expected entry. An empty pattern never
// occurs. An occurrence is bounded when the line's start or a character that
// cannot be part of a host name comes before it, and the line's end or such a
// character after it; it is a whole host name when it is bounded and no "."
// comes before it (the rest of the name before it). Host name characters are
// letters, digits and combining marks of any script, as the platform's
// character database tells them (IsLetterDigitOrMark, text_services.h), the
// joiners U+200C and U+200D, "-" and "_"; code points are read as
// NextCodePoint and PreviousCodePoint read them (utf16.h), so a lone
// surrogate is no host name character, and every occurrence in every line
// counts. Runs in time
// linear in the size of both lists, plus, for each site line, one step for
// each pattern it holds and for each position where patterns end; each
// pattern is settled as bounded (and as whole) at its first such
// occurrence. `idle` and `threads` as for FindExpected.
[[nodiscard]] std::vector<Occurrences> FindOccurrences(
    const LinkList& site, std::span<const std::u16string_view> patterns,
    const std::function<void()>& idle = {}, unsigned threads = 1);

// FindOccurrences in two halves, as ExpectedFinder is for FindExpected: the
// search is prepared for `patterns` (which must not change until the last
// Find) while the site list is still being normalised.
class OccurrenceFinder {
 public:
  OccurrenceFinder(std::span<const std::u16string_view> patterns, LinkList::Index site_lines);
  ~OccurrenceFinder();
  OccurrenceFinder(const OccurrenceFinder&) = delete;
  OccurrenceFinder& operator=(const OccurrenceFinder&) = delete;

  // Returns what FindOccurrences(site, patterns, idle, threads) returns.
  [[nodiscard]] std::vector<Occurrences> Find(const LinkList& site,
                                              const std::function<void()>& idle = {},
                                              unsigned threads = 1);
  // The same for `lines` in place of a site list's lines, each read whole,
  // however long it is.
  [[nodiscard]] std::vector<Occurrences> Find(std::span<const std::u16string_view> lines,
                                              const std::function<void()>& idle = {},
                                              unsigned threads = 1);

 private:
  struct Prepared;
  std::unique_ptr<Prepared> prepared_;
};

}  // namespace tessarin

#endif  // TESSARIN_CORE_INTERNAL_OCCURRENCES_H_
