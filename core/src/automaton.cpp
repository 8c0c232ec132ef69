// The automaton's build (classes of code units, the trie in breadth-first
// numbering, failure links, the dense table of the shallowest states) and
// MarkSeen, the scan that only marks which entries occur.
#include "automaton.h"

#include <algorithm>
#include <atomic>
#include <bitset>
#include <cstdint>
#include <functional>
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

// Returns the indexes of `entries` in the order of their code units. Most
// comparisons are settled by a key made of the first four code units, which
// lies beside the index, so that the text itself is seldom read.
std::vector<std::uint32_t> SortedOrder(const std::vector<std::u16string_view>& entries) {
  struct Keyed {
    std::uint64_t key;
    std::uint32_t index;
  };
  std::vector<Keyed> keyed(entries.size());
  for (std::uint32_t i = 0; i < entries.size(); ++i) {
    std::uint64_t key = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      key = key << 16 | (k < entries[i].size() ? entries[i][k] : 0U);
    }
    keyed[i] = Keyed{key, i};
  }
  std::sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
    if (a.key != b.key) return a.key < b.key;  // a shorter entry pads with 0, the least unit
    return entries[a.index] < entries[b.index];
  });
  std::vector<std::uint32_t> order(entries.size());
  for (std::size_t i = 0; i < keyed.size(); ++i) order[i] = keyed[i].index;
  return order;
}

}  // namespace

Automaton::Automaton(const std::vector<std::u16string_view>& entries,
                     LinkList::Index site_lines, std::vector<State>& terminal) {
  NumberUnitClasses(entries);
  BuildTrie(entries, terminal);
  FillDenseTable(site_lines);
  seen_.assign(nodes_.size(), 0);
}

// Classes are numbered in code unit order, so that sorting entries by their
// code units sorts them by their classes too.
void Automaton::NumberUnitClasses(const std::vector<std::u16string_view>& entries) {
  std::bitset<0x10000> used;
  std::bitset<256> used_page;
  for (const std::u16string_view entry : entries) {
    for (const char16_t unit : entry) {
      used.set(unit);
      used_page.set(unit >> 8);
    }
  }
  class_of_.assign(256, kForeign);
  for (std::size_t page = 0; page < 256; ++page) {
    if (!used_page[page]) continue;
    page_start_[page] = static_cast<std::uint32_t>(class_of_.size());
    for (std::size_t low = 0; low < 256; ++low) {
      class_of_.push_back(used[page << 8 | low] ? static_cast<CharClass>(classes_++) : kForeign);
    }
  }
}

// Builds the trie level by level straight in breadth-first numbering. With
// the entries sorted, the states at depth d are the distinct d-unit prefixes
// in sorted order, which is the breadth-first order: an entry starts a new
// state at depth d exactly when it shares fewer than d units with the entry
// before it among those at least d units long.
void Automaton::BuildTrie(const std::vector<std::u16string_view>& entries,
                          std::vector<State>& terminal) {
  const std::vector<std::uint32_t> order = SortedOrder(entries);
  // The entries copied out in sorted order: the passes below then read
  // them from one place, front to back, rather than all over the list.
  TextBuffer sorted;
  std::vector<std::size_t> start(order.size() + 1, 0);
  for (std::size_t k = 0; k < order.size(); ++k) {
    sorted.append(entries[order[k]]);
    start[k + 1] = sorted.size();
  }
  const auto entry_at = [&](std::size_t k) {
    return std::u16string_view(sorted).substr(start[k], start[k + 1] - start[k]);
  };
  struct Active {
    std::uint32_t k;       // its place in the sorted order
    std::uint32_t shared;  // units shared with the active entry before it
    State state;           // the state of its prefix at the current depth
  };
  BigVector<Active> active(order.size());
  const std::size_t total_units = sorted.size() + 1;
  for (std::size_t k = 0; k < order.size(); ++k) {
    const std::u16string_view entry = entry_at(k);
    const std::u16string_view before = k == 0 ? std::u16string_view() : entry_at(k - 1);
    const auto shared =
        std::mismatch(entry.begin(), entry.end(), before.begin(), before.end()).first -
        entry.begin();
    active[k] = Active{static_cast<std::uint32_t>(k), static_cast<std::uint32_t>(shared), kRoot};
  }

  nodes_.reserve(total_units);
  nodes_.push_back(Node{0, kRoot, kNone, kForeign, 0});
  in_class_.reserve(total_units);
  in_class_.push_back(kForeign);
  BigVector<State> parent{kRoot};
  parent.reserve(total_units);
  BigVector<std::uint8_t> ends(1, 0);
  terminal.assign(entries.size(), kRoot);
  for (std::uint32_t depth = 1; !active.empty(); ++depth) {
    std::size_t kept = 0;
    std::uint32_t dropped = UINT32_MAX;  // least `shared` of the entries that ended just before
    for (std::size_t k = 0; k < active.size(); ++k) {
      Active a = active[k];
      const std::u16string_view entry = entry_at(a.k);
      if (k == 0 || a.shared < depth) {
        const auto state = static_cast<State>(nodes_.size());
        const CharClass c = ClassOf(entry[depth - 1]);
        Node& from = nodes_[a.state];
        if (from.children++ == 0) {
          from.first_child = state;
          from.first_class = c;
        }
        nodes_.push_back(Node{0, kRoot, kNone, kForeign, 0});
        in_class_.push_back(c);
        parent.push_back(a.state);
        ends.push_back(0);
      }
      a.state = static_cast<State>(nodes_.size() - 1);
      if (entry.size() == depth) {
        terminal[order[a.k]] = a.state;
        ends[a.state] = 1;
        dropped = std::min(dropped, a.shared);
      } else {
        // What it shares with the next longer entry before it.
        a.shared = std::min(a.shared, dropped);
        dropped = UINT32_MAX;
        active[kept++] = a;
      }
    }
    active.resize(kept);
  }
  LinkFailures(parent, ends);
}

void Automaton::FillDenseTable(LinkList::Index site_lines) {
  // Filling an entry of the table costs about what reading a unit of a site
  // line does: a search of a few lines gets a small table, which it fills
  // in less time than a full one would take.
  const std::size_t entries = std::clamp<std::size_t>(
      static_cast<std::size_t>(site_lines) * kUnitsPerLine, kMinDenseTableEntries,
      kDenseTableEntries);
  dense_states_ =
      static_cast<State>(std::clamp<std::size_t>(entries / classes_, 1, nodes_.size()));
  dense_.assign(dense_states_ * classes_, kRoot);
  for (State state = 0; state < dense_states_; ++state) {
    // A failure target is shallower, so its row is already filled.
    State* row = &dense_[state * classes_];
    if (state != kRoot) {
      std::copy_n(&dense_[nodes_[state].failure * classes_], classes_, row);
      row[kForeign] = kRoot;
    }
    const Node& node = nodes_[state];
    for (State child = node.first_child; child < node.first_child + node.children; ++child) {
      row[in_class_[child]] = child;
    }
  }
}

State Automaton::Transition(State state, CharClass c) const {
  for (;; state = nodes_[state].failure) {
    const State child = Child(state, c);
    if (child != kNone || state == kRoot) return child != kNone ? child : kRoot;
  }
}

// In breadth-first order every state's parent, and so the parent's failure
// target, is finished before the state itself.
void Automaton::LinkFailures(const BigVector<State>& parent,
                             const BigVector<std::uint8_t>& ends) {
  nodes_[kRoot].report = kNone;
  for (State state = 1; state < nodes_.size(); ++state) {
    Node& node = nodes_[state];
    const State from = parent[state];
    node.failure = from == kRoot ? kRoot : Transition(nodes_[from].failure, in_class_[state]);
    node.report = ends[state] ? state : nodes_[node.failure].report;
  }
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
