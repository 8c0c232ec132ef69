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
