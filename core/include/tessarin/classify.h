// Classification of the expected list against the site list.
//
//   tessarin::ClassifyLinks(site, expected, white, black, [] {});
//
// Every non-empty expected entry e that occurs as a contiguous run of code
// units within some site line (exact comparison, lines read as LinkList::View
// reads them) goes to the White List as "http://" + e; every other non-empty
// entry goes to the Black List the same way. Entries keep their order and
// their duplicates.
#ifndef TESSARIN_CLASSIFY_H_
#define TESSARIN_CLASSIFY_H_

#include <functional>
#include <span>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tessarin/link_list.h"

namespace tessarin {

// The prefix put back in front of every result line.
inline constexpr std::u16string_view kResultPrefix = u"http://";

// Returns, for each line of `expected`, whether it is non-empty and occurs
// within some line of `site`. Runs in time linear in the size of both lists.
// `idle`, when set, is called now and then during the search (at most every
// few thousand lines), so that a caller can keep a window alive; it is
// called on the calling thread only. Up to `threads` threads (0: one per
// core) search the site list, each its own share of lines, with the same
// result whatever their number.
[[nodiscard]] std::vector<bool> FindExpected(const LinkList& site, const LinkList& expected,
                                             const std::function<void()>& idle = {},
                                             unsigned threads = 1);

// FindExpected in two halves, so that the larger part of the work that
// depends on the expected list alone can be done while the site list is
// still being normalised:
//
//   tessarin::ExpectedFinder finder(expected, site.Count());  // expected final
//   ... normalise the site list ...
//   const std::vector<bool> found = finder.Find(site);
class ExpectedFinder {
 public:
  // Prepares the search for the lines of `expected`, which must not change
  // until the last Find, in a site list of about `site_lines` lines.
  ExpectedFinder(const LinkList& expected, LinkList::Index site_lines);
  ~ExpectedFinder();
  ExpectedFinder(const ExpectedFinder&) = delete;
  ExpectedFinder& operator=(const ExpectedFinder&) = delete;

  // Returns what FindExpected(site, expected, idle, threads) returns. Call
  // it once.
  [[nodiscard]] std::vector<bool> Find(const LinkList& site, const std::function<void()>& idle = {},
                                       unsigned threads = 1);

 private:
  struct Prepared;
  std::unique_ptr<Prepared> prepared_;
};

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
// letters and digits (u_isalnum on the code point), combining marks (general
// category M), the joiners U+200C and U+200D, "-" and "_"; code points are
// read as U16_PREV and U16_NEXT read them, so a lone surrogate is no host
// name character, and every occurrence in every line counts. Runs in time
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

// Appends one line to `white` (where `found[i]`) or `black` (elsewhere) for
// every non-empty line i of `expected`, calling `step()` once after each line
// of `expected`, empty or not. Only appends: the caller empties the results
// beforehand.
template <class Step>
void AppendResults(const std::vector<bool>& found, const LinkList& expected, LinkList& white,
                   LinkList& black, Step&& step) {
  std::u16string line(kResultPrefix);
  const LinkList::Index count = expected.Count();
  for (LinkList::Index i = 0; i < count; ++i) {
    const std::u16string_view entry = expected.View(i);
    if (!entry.empty()) {
      line.resize(kResultPrefix.size());
      line.append(entry);
      (found[static_cast<std::size_t>(i)] ? white : black).Add(line);
    }
    step();
  }
}

// Appends one line to `white` or `black` for every non-empty entry of
// `expected`, calling `step()` once after each entry of `expected`, empty or
// not. Only appends: the caller empties the results beforehand.
template <class Step>
void ClassifyLinks(const LinkList& site, const LinkList& expected, LinkList& white,
                   LinkList& black, Step&& step, const std::function<void()>& idle = {}) {
  AppendResults(FindExpected(site, expected, idle), expected, white, black, step);
}

}  // namespace tessarin

#endif  // TESSARIN_CLASSIFY_H_
