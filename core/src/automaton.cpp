// The automaton's build (classes of code units, the trie in breadth-first
// numbering, failure links with the dense table of the shallowest states) and
// MarkSeen, the scan that only marks which entries occur.
#include "automaton.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "tessarin/big_buffer.h"

namespace tessarin::internal {
namespace {

// The size of the table of full transitions for the shallowest states: 1 MiB.
constexpr std::size_t kDenseTableEntries = std::size_t{1} << 18;
// The least size of that table, and a usual site line's length in units.
constexpr std::size_t kMinDenseTableEntries = 1024;
constexpr std::size_t kUnitsPerLine = 32;

// An entry's eight code units from some offset, as a key that compares as
// the units do, with how many units it has left from there.
constexpr std::size_t kKeyUnits = 8;
struct Keyed {
  std::uint64_t first;   // units 0 to 3 from the offset, 0 past the entry's end
  std::uint64_t second;  // units 4 to 7
  std::uint32_t left;    // units left from the offset, at most kKeyUnits + 1 (more than the key)
  std::uint32_t index;

  [[nodiscard]] bool SameKey(const Keyed& other) const {
    return first == other.first && second == other.second && left == other.left;
  }
  friend bool operator<(const Keyed& a, const Keyed& b) {
    if (a.first != b.first) return a.first < b.first;
    if (a.second != b.second) return a.second < b.second;
    return a.left < b.left;  // of equal units, the entry that ends first, as a prefix is
  }
};

Keyed KeyAt(std::u16string_view entry, std::size_t offset, std::uint32_t index) {
  std::uint64_t key[2] = {0, 0};
  for (std::size_t k = 0; k < kKeyUnits; ++k) {
    const std::size_t at = offset + k;
    key[k / 4] = key[k / 4] << 16 | (at < entry.size() ? entry[at] : 0U);
  }
  const std::size_t left = std::min(entry.size() - offset, kKeyUnits + 1);
  return Keyed{key[0], key[1], static_cast<std::uint32_t>(left), index};
}

// Asks for what a pass over `entries` in another order than theirs, now at
// step k of `end`, reads some steps later: the entry's place in the vector and
// then its text from unit `offset` on, which lie all over memory.
template <class IndexAt>
void FetchAhead(const std::vector<std::u16string_view>& entries, std::size_t k, std::size_t end,
                std::size_t offset, const IndexAt& index_at) {
  constexpr std::size_t kAhead = 8;
  if (k + 2 * kAhead < end) __builtin_prefetch(&entries[index_at(k + 2 * kAhead)]);
  if (k + kAhead < end) __builtin_prefetch(entries[index_at(k + kAhead)].data() + offset);
}

// The fewest entries for which SortedOrder counts them out by their first
// unit, a pass over a table of every unit that costs as much as sorting
// some thousands of entries outright.
constexpr std::size_t kEntriesCountedOut = 4096;

struct Run {
  std::size_t begin, end;
};

// Fills `keyed` with the keys of `entries` at offset 0, in runs of entries
// that may share a key; returns those of more than one entry. Many entries
// are counted out into place by their first unit, each unit's a run.
std::vector<Run> FirstRuns(const std::vector<std::u16string_view>& entries,
                           std::vector<Keyed>& keyed) {
  keyed.resize(entries.size());
  std::vector<Run> runs;
  if (entries.size() < kEntriesCountedOut) {
    for (std::uint32_t i = 0; i < entries.size(); ++i) keyed[i] = KeyAt(entries[i], 0, i);
    if (entries.size() > 1) runs.push_back(Run{0, entries.size()});
    return runs;
  }
  std::vector<std::uint32_t> place(0x10001, 0);  // by first unit: where its entries begin
  for (const std::u16string_view entry : entries) ++place[entry.front() + 1U];
  for (std::size_t unit = 0; unit < 0x10000; ++unit) place[unit + 1] += place[unit];
  for (std::size_t unit = 0; unit < 0x10000; ++unit) {
    if (place[unit + 1] - place[unit] > 1) runs.push_back(Run{place[unit], place[unit + 1]});
  }
  for (std::uint32_t i = 0; i < entries.size(); ++i) {
    keyed[place[entries[i].front()]++] = KeyAt(entries[i], 0, i);
  }
  return runs;
}

// Returns the indexes of `entries` in the order of their code units. The
// entries are sorted by their first eight units, held beside their indexes,
// then each run that shares those and goes on by the next eight, and so on:
// comparisons read keys, never the text. The runs of one offset have their
// keys made in one pass, which fetches the entries ahead across runs.
std::vector<std::uint32_t> SortedOrder(const std::vector<std::u16string_view>& entries) {
  std::vector<Keyed> keyed;
  std::vector<Run> runs = FirstRuns(entries, keyed);
  std::vector<Run> next_runs;
  std::vector<std::uint32_t> places;  // the places of the runs' entries in `keyed`
  for (std::size_t offset = 0; !runs.empty(); offset += kKeyUnits) {
    if (offset != 0) {
      places.clear();
      for (const Run run : runs) {
        for (std::size_t k = run.begin; k < run.end; ++k) {
          places.push_back(static_cast<std::uint32_t>(k));
        }
      }
      for (std::size_t p = 0; p < places.size(); ++p) {
        FetchAhead(entries, p, places.size(), offset,
                   [&](std::size_t i) { return keyed[places[i]].index; });
        Keyed& key = keyed[places[p]];
        key = KeyAt(entries[key.index], offset, key.index);
      }
    }
    next_runs.clear();
    for (const Run run : runs) {
      std::sort(keyed.begin() + static_cast<std::ptrdiff_t>(run.begin),
                keyed.begin() + static_cast<std::ptrdiff_t>(run.end));
      for (std::size_t k = run.begin; k < run.end;) {
        std::size_t same = k + 1;
        while (same < run.end && keyed[same].SameKey(keyed[k])) ++same;
        // Entries that end within the key and share it are equal.
        if (same - k > 1 && keyed[k].left > kKeyUnits) next_runs.push_back(Run{k, same});
        k = same;
      }
    }
    std::swap(runs, next_runs);
  }
  std::vector<std::uint32_t> order(entries.size());
  for (std::size_t i = 0; i < keyed.size(); ++i) order[i] = keyed[i].index;
  return order;
}

}  // namespace

Automaton::Automaton(const std::vector<std::u16string_view>& entries,
                     LinkList::Index site_lines, std::vector<State>& terminal) {
  NumberUnitClasses(entries);
  BuildTrie(entries, terminal);
  LinkFailures(site_lines);
  seen_.assign(nodes_.size(), 0);
}

// Classes are numbered in code unit order, so that sorting entries by their
// code units sorts them by their classes too.
void Automaton::NumberUnitClasses(const std::vector<std::u16string_view>& entries) {
  // A byte for each unit rather than a bit: storing one does not wait for
  // the one before. So for each page of 256 units, which only the pages in
  // use are read for.
  std::vector<std::uint8_t> used(0x10000, 0);
  std::array<std::uint8_t, 256> page_used{};
  for (const std::u16string_view entry : entries) {
    for (const char16_t unit : entry) {
      used[unit] = 1;
      page_used[unit >> 8] = 1;
    }
  }
  class_of_.assign(256, kForeign);
  for (std::size_t page = 0; page < 256; ++page) {
    if (page_used[page] == 0) continue;
    page_start_[page] = static_cast<std::uint32_t>(class_of_.size());
    for (std::size_t low = 0; low < 256; ++low) {
      class_of_.push_back(used[page << 8 | low] != 0 ? static_cast<CharClass>(classes_++)
                                                     : kForeign);
    }
  }
}

// Builds the trie in one pass over the sorted entries, straight in
// breadth-first numbering. The states at depth d are the distinct d-unit
// prefixes in sorted order, which is the breadth-first order, and an entry
// starts a new state at each depth past the units it shares with the entry
// before it. So counting those first tells where each depth's states begin,
// and the pass then hands out each depth's numbers in turn. Every state gets
// its edge's class and children here, and its report when an entry ends at
// it; LinkFailures does the rest.
void Automaton::BuildTrie(const std::vector<std::u16string_view>& entries,
                          std::vector<State>& terminal) {
  const std::vector<std::uint32_t> order = SortedOrder(entries);
  // The entries copied out in sorted order (fetched ahead as they are read
  // from all over the list): the passes below then read them front to back.
  std::size_t units = 0;
  for (const std::u16string_view entry : entries) units += entry.size();
  TextBuffer sorted;
  sorted.reserve(units);
  std::vector<std::size_t> start(order.size() + 1, 0);
  for (std::size_t k = 0; k < order.size(); ++k) {
    FetchAhead(entries, k, order.size(), 0, [&](std::size_t i) { return order[i]; });
    sorted.append(entries[order[k]]);
    start[k + 1] = sorted.size();
  }
  const auto entry_at = [&](std::size_t k) {
    return std::u16string_view(sorted).substr(start[k], start[k + 1] - start[k]);
  };
  // shared[k]: the units the k-th entry in sorted order shares with the one
  // before it.
  std::vector<std::uint32_t> shared(order.size());
  std::size_t longest = 0;
  for (std::size_t k = 0; k < order.size(); ++k) {
    const std::u16string_view entry = entry_at(k);
    const std::u16string_view before = k == 0 ? std::u16string_view() : entry_at(k - 1);
    shared[k] = static_cast<std::uint32_t>(
        std::mismatch(entry.begin(), entry.end(), before.begin(), before.end()).first -
        entry.begin());
    longest = std::max(longest, entry.size());
  }
  // next[d]: the number of the next state at depth d; while the entries are
  // counted, how many more states depth d has than depth d - 1.
  std::vector<std::size_t> next(longest + 2, 0);
  for (std::size_t k = 0; k < order.size(); ++k) {
    ++next[shared[k] + 1];
    --next[entry_at(k).size() + 1];
  }
  std::size_t at_depth = 0;
  std::size_t states = 1;
  for (std::size_t d = 1; d <= longest; ++d) {
    at_depth += next[d];
    next[d] = states;
    states += at_depth;
  }
  if (states > kNone) throw std::length_error("too many states in the automaton");

  nodes_.resize(states);
  in_class_.resize(states);
  nodes_[kRoot] = Node{0, kRoot, kNone, kForeign, 0};
  in_class_[kRoot] = kForeign;
  terminal.assign(entries.size(), kRoot);
  std::vector<State> path(longest + 1, kRoot);  // the states of the entry's prefixes, by depth
  for (std::size_t k = 0; k < order.size(); ++k) {
    const std::u16string_view entry = entry_at(k);
    for (std::size_t d = shared[k] + 1; d <= entry.size(); ++d) {
      const auto state = static_cast<State>(next[d]++);
      const CharClass c = ClassOf(entry[d - 1]);
      Node& from = nodes_[path[d - 1]];
      if (from.children++ == 0) {
        from.first_child = state;
        from.first_class = c;
      }
      nodes_[state] = Node{0, kRoot, kNone, kForeign, 0};
      in_class_[state] = c;
      path[d] = state;
    }
    const State end = path[entry.size()];
    terminal[order[k]] = end;
    nodes_[end].report = end;
  }
}

// Links every state to its failure target and fills the table of full
// transitions for the shallowest states, in one pass in breadth-first
// order: a state's failure target is shallower, so its row and link are
// made before the state's own, and the transitions from it can already go
// through the table.
void Automaton::LinkFailures(LinkList::Index site_lines) {
  // Filling an entry of the table costs about what reading a unit of a site
  // line does: a search of a few lines gets a small table, which it fills
  // in less time than a full one would take.
  const std::size_t entries = std::clamp<std::size_t>(
      static_cast<std::size_t>(site_lines) * kUnitsPerLine, kMinDenseTableEntries,
      kDenseTableEntries);
  dense_states_ =
      static_cast<State>(std::clamp<std::size_t>(entries / classes_, 1, nodes_.size()));
  dense_.resize(dense_states_ * classes_);
  // Children are linked in the order of their numbers. Their reports follow
  // kReportLag states behind, once the node of each one's failure target,
  // fetched as the link was made, has arrived (a report depends on the
  // failure target's only, made before it).
  constexpr State kReportLag = 16;
  State reported = 1;
  constexpr State kAhead = 8;
  for (State state = 0; state < nodes_.size(); ++state) {
    // Where the transition of the first child of a state a few steps on
    // starts: its failure target's node, or the entry of the dense table
    // (the target is linked already unless its parent is still to come).
    if (state + kAhead < nodes_.size()) {
      const Node& ahead = nodes_[state + kAhead];
      if (ahead.failure < dense_states_) {
        __builtin_prefetch(&dense_[ahead.failure * classes_ + ahead.first_class]);
      } else {
        __builtin_prefetch(&nodes_[ahead.failure]);
      }
    }
    const Node node = nodes_[state];
    const State first = node.first_child;
    const State last = first + node.children;
    if (state < dense_states_) {
      State* row = &dense_[state * classes_];
      if (state == kRoot) {
        std::fill_n(row, classes_, kRoot);
      } else {
        std::copy_n(&dense_[node.failure * classes_], classes_, row);
        row[kForeign] = kRoot;
      }
      for (State child = first; child < last; ++child) row[in_class_[child]] = child;
    }
    for (State child = first; child < last; ++child) {
      Node& to = nodes_[child];
      to.failure = state == kRoot ? kRoot : Next(node.failure, in_class_[child]);
      __builtin_prefetch(&nodes_[to.failure]);
      while (reported + kReportLag <= child) TakeReport(reported++);
    }
  }
  while (reported < nodes_.size()) TakeReport(reported++);
}

// A state where no entry ends reports what its failure target reports.
void Automaton::TakeReport(State state) {
  Node& node = nodes_[state];
  if (node.report == kNone) node.report = nodes_[node.failure].report;
}

// Marks `report` and the entries that end where it does. A state already
// seen had its whole report chain marked then (or is having it marked by
// another thread, which goes on to the chain's end), so each entry is marked
// once or twice in all. The marks are single bytes that only ever change
// from 0 to 1, read and written without ordering.
void Automaton::MarkMatchesAt(State report) {
  for (; report != kNone; report = NextReport(report)) {
    std::atomic_ref<std::uint8_t> seen(seen_[report]);
    if (seen.load(std::memory_order_relaxed) != 0) return;
    seen.store(1, std::memory_order_relaxed);
  }
}

void Automaton::MarkSeen(const LinkList& site, const std::function<void()>& idle,
                         unsigned threads) {
  struct Marker {
    struct LaneData {};
    void StartLine(LaneData& /*data*/, LinkList::Index /*index*/, std::u16string_view /*text*/) {}
    void Match(LaneData& /*data*/, const char16_t* /*at*/, State report) {
      automaton.MarkMatchesAt(report);
    }
    void LineEnd(LaneData& /*data*/) {}
    // Keeps nothing of its own: every range may use it at once.
    Marker* ForRange(LinkList::Index /*begin*/, LinkList::Index /*end*/) { return this; }
    Automaton& automaton;
  } marker{*this};
  ScanAll(site, idle, marker, threads);
}

}  // namespace tessarin::internal
