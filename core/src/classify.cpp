// FindExpected and ExpectedFinder, the search behind ClassifyLinks: the
// automaton over the distinct non-empty expected entries, run once over
// every site line, marking the entries it sees. The whole search is linear in
// the size of both lists.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "automaton.h"
#include "tessarin/classify.h"

namespace tessarin {

using internal::Automaton;
using internal::State;

struct ExpectedFinder::Prepared {
  Prepared(const LinkList& expected, LinkList::Index site_lines)
      : expected_count(static_cast<std::size_t>(expected.Count())) {
    entries.reserve(expected_count);
    entry_line.reserve(expected_count);
    for (std::size_t i = 0; i < expected_count; ++i) {
      const std::u16string_view entry = expected.View(static_cast<LinkList::Index>(i));
      if (entry.empty()) continue;
      entries.push_back(entry);
      entry_line.push_back(i);
    }
    if (!entries.empty()) automaton.emplace(entries, site_lines, terminal);
  }

  std::size_t expected_count;
  std::vector<std::u16string_view> entries;
  std::vector<std::size_t> entry_line;  // entries[k] is expected line entry_line[k]
  std::vector<State> terminal;
  std::optional<Automaton> automaton;  // none without entries
};

ExpectedFinder::ExpectedFinder(const LinkList& expected, LinkList::Index site_lines)
    : prepared_(std::make_unique<Prepared>(expected, site_lines)) {}

ExpectedFinder::~ExpectedFinder() = default;

std::vector<bool> ExpectedFinder::Find(const LinkList& site, const std::function<void()>& idle,
                                       unsigned threads) {
  Prepared& p = *prepared_;
  std::vector<bool> found(p.expected_count, false);
  if (!p.automaton) return found;
  p.automaton->MarkSeen(site, idle, threads);
  for (std::size_t k = 0; k < p.entries.size(); ++k) {
    found[p.entry_line[k]] = p.automaton->Seen(p.terminal[k]);
  }
  return found;
}

std::vector<bool> FindExpected(const LinkList& site, const LinkList& expected,
                               const std::function<void()>& idle, unsigned threads) {
  return ExpectedFinder(expected, site.Count()).Find(site, idle, threads);
}

}  // namespace tessarin
