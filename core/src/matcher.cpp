// The search behind ClassifyLinks: an Aho-Corasick automaton over the distinct
// non-empty expected entries, run once over every site line. Each site line
// is scanned from the automaton's root, so an entry is only ever found within
// one line, and the whole search is linear in the size of both lists.
#include <algorithm>
#include <cstdint>
#include <numeric>

#include "tessarin/classify.h"

namespace tessarin {
namespace {

using State = std::uint32_t;
constexpr State kRoot = 0;
constexpr State kNone = UINT32_MAX;
// Code units that occur in no entry share class 0, which sends the automaton
// back to its root.
using CharClass = std::uint16_t;
constexpr CharClass kForeign = 0;
// How many site lines are searched between two calls of `idle`.
constexpr std::size_t kLinesPerIdle = 4096;

class Automaton {
 public:
  // Builds the automaton over the given non-empty entries; `terminal[i]`
  // receives the state at which entries[i] ends.
  Automaton(const std::vector<std::u16string_view>& entries, std::vector<State>& terminal);

  // Marks every entry that occurs within `line`.
  void Scan(std::u16string_view line);

  [[nodiscard]] bool Seen(State terminal) const { return seen_[terminal] != 0; }

 private:
  void ClassifyUnits(const std::vector<std::u16string_view>& entries);
  void BuildTrie(const std::vector<std::u16string_view>& entries, std::vector<State>& terminal);
  void LinkFailures();
  [[nodiscard]] State Child(State state, CharClass c) const;
  [[nodiscard]] State Next(State state, CharClass c) const;
  void MarkMatchesAt(State state);

  std::vector<CharClass> class_of_;       // code unit -> class
  std::size_t classes_ = 1;               // kForeign included
  std::vector<State> root_next_;          // class -> child of the root, or kRoot
  // Children of state s: edges first_edge_[s] .. first_edge_[s + 1] - 1,
  // sorted by class.
  std::vector<std::uint32_t> first_edge_;
  std::vector<CharClass> edge_class_;
  std::vector<State> edge_target_;
  std::vector<State> failure_;
  std::vector<State> output_;             // nearest terminal state on the failure chain
  std::vector<std::uint8_t> terminal_;
  std::vector<std::uint8_t> seen_;
};

Automaton::Automaton(const std::vector<std::u16string_view>& entries,
                     std::vector<State>& terminal) {
  ClassifyUnits(entries);
  BuildTrie(entries, terminal);
  LinkFailures();
  seen_.assign(failure_.size(), 0);
}

void Automaton::ClassifyUnits(const std::vector<std::u16string_view>& entries) {
  class_of_.assign(0x10000, kForeign);
  for (const std::u16string_view entry : entries) {
    for (const char16_t unit : entry) {
      if (class_of_[unit] == kForeign) class_of_[unit] = static_cast<CharClass>(classes_++);
    }
  }
}

// Inserts the entries in sorted order, so that each new entry shares the
// path of its longest common prefix with the one before, and the children of
// every state come out sorted by class once the edges are grouped by parent.
void Automaton::BuildTrie(const std::vector<std::u16string_view>& entries,
                          std::vector<State>& terminal) {
  std::vector<std::uint32_t> order(entries.size());
  std::iota(order.begin(), order.end(), 0U);
  const auto classes_less = [&](std::uint32_t a, std::uint32_t b) {
    return std::lexicographical_compare(
        entries[a].begin(), entries[a].end(), entries[b].begin(), entries[b].end(),
        [&](char16_t x, char16_t y) { return class_of_[x] < class_of_[y]; });
  };
  std::sort(order.begin(), order.end(), classes_less);

  struct Edge {
    State parent;
    CharClass c;
    State child;
  };
  std::vector<Edge> edges;
  std::vector<State> path{kRoot};  // path[d]: state at depth d of the last entry
  std::u16string_view previous;
  State states = 1;
  terminal.assign(entries.size(), kRoot);
  for (const std::uint32_t index : order) {
    const std::u16string_view entry = entries[index];
    const std::size_t common = static_cast<std::size_t>(
        std::mismatch(entry.begin(), entry.end(), previous.begin(), previous.end()).first -
        entry.begin());
    path.resize(common + 1);
    for (std::size_t depth = common; depth < entry.size(); ++depth) {
      edges.push_back(Edge{path.back(), class_of_[entry[depth]], states});
      path.push_back(states++);
    }
    terminal[index] = path.back();
    previous = entry;
  }

  first_edge_.assign(states + 1, 0);
  for (const Edge& edge : edges) ++first_edge_[edge.parent + 1];
  std::partial_sum(first_edge_.begin(), first_edge_.end(), first_edge_.begin());
  edge_class_.resize(edges.size());
  edge_target_.resize(edges.size());
  std::vector<std::uint32_t> fill(first_edge_.begin(), first_edge_.end() - 1);
  for (const Edge& edge : edges) {  // stable: classes stay sorted within a parent
    const std::uint32_t slot = fill[edge.parent]++;
    edge_class_[slot] = edge.c;
    edge_target_[slot] = edge.child;
  }
  terminal_.assign(states, 0);
  for (const State state : terminal) terminal_[state] = 1;

  root_next_.assign(classes_, kRoot);
  for (std::uint32_t e = first_edge_[kRoot]; e < first_edge_[kRoot + 1]; ++e) {
    root_next_[edge_class_[e]] = edge_target_[e];
  }
}

State Automaton::Child(State state, CharClass c) const {
  const auto begin = edge_class_.begin() + first_edge_[state];
  const auto end = edge_class_.begin() + first_edge_[state + 1];
  const auto found = end - begin <= 8 ? std::find(begin, end, c) : std::lower_bound(begin, end, c);
  return found != end && *found == c ? edge_target_[static_cast<std::size_t>(found - edge_class_.begin())]
                                     : kNone;
}

// The goto-or-fail transition of the automaton.
State Automaton::Next(State state, CharClass c) const {
  if (c == kForeign) return kRoot;
  while (state != kRoot) {
    const State child = Child(state, c);
    if (child != kNone) return child;
    state = failure_[state];
  }
  return root_next_[c];
}

// Breadth-first, so that every state's failure target is finished before
// the state's children need it.
void Automaton::LinkFailures() {
  const std::size_t states = first_edge_.size() - 1;
  failure_.assign(states, kRoot);
  output_.assign(states, kNone);
  std::vector<State> queue;
  queue.reserve(states);
  queue.push_back(kRoot);
  for (std::size_t head = 0; head < queue.size(); ++head) {
    const State state = queue[head];
    for (std::uint32_t e = first_edge_[state]; e < first_edge_[state + 1]; ++e) {
      const State child = edge_target_[e];
      const State failure = state == kRoot ? kRoot : Next(failure_[state], edge_class_[e]);
      failure_[child] = failure;
      output_[child] = terminal_[failure] ? failure : output_[failure];
      queue.push_back(child);
    }
  }
}

// Marks the entries ending at `state`. A state already seen had its whole
// output chain marked then, so each entry is marked once in all.
void Automaton::MarkMatchesAt(State state) {
  if (!terminal_[state]) state = output_[state];
  while (state != kNone && !seen_[state]) {
    seen_[state] = 1;
    state = output_[state];
  }
}

void Automaton::Scan(std::u16string_view line) {
  State state = kRoot;
  for (const char16_t unit : line) {
    state = Next(state, class_of_[unit]);
    if (state != kRoot) MarkMatchesAt(state);
  }
}

}  // namespace

std::vector<bool> FindExpected(const LinkList& site, const LinkList& expected,
                               const std::function<void()>& idle) {
  const auto expected_count = static_cast<std::size_t>(expected.Count());
  std::vector<bool> found(expected_count, false);
  std::vector<std::u16string_view> entries;
  std::vector<std::size_t> entry_line;  // entries[k] is expected line entry_line[k]
  for (std::size_t i = 0; i < expected_count; ++i) {
    const std::u16string_view entry = expected.View(static_cast<LinkList::Index>(i));
    if (entry.empty()) continue;
    entries.push_back(entry);
    entry_line.push_back(i);
  }
  if (entries.empty()) return found;

  std::vector<State> terminal;
  Automaton automaton(entries, terminal);
  const LinkList::Index site_count = site.Count();
  for (LinkList::Index j = 0; j < site_count; ++j) {
    automaton.Scan(site.View(j));
    if (idle && (j + 1) % kLinesPerIdle == 0) idle();
  }
  for (std::size_t k = 0; k < entries.size(); ++k) {
    found[entry_line[k]] = automaton.Seen(terminal[k]);
  }
  return found;
}

}  // namespace tessarin
