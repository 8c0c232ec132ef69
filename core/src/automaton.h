// The search engine behind classification and the report: an Aho-Corasick
// automaton over a set of non-empty entries, its build, and its scan of site
// lines, several lines side by side, each from the automaton's root, so that
// an entry is only ever found within one line. What a scan does at each match
// is up to its visitor (see Automaton::Scan).
#ifndef TESSARIN_CORE_SRC_AUTOMATON_H_
#define TESSARIN_CORE_SRC_AUTOMATON_H_

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "tessarin/big_buffer.h"
#include "tessarin/link_list.h"
#include "grains.h"
#include "parallel.h"

namespace tessarin::internal {

using State = std::uint32_t;
constexpr State kRoot = 0;
constexpr State kNone = UINT32_MAX;
// Code units that occur in no entry share class 0, which sends the automaton
// back to its root.
using CharClass = std::uint16_t;
constexpr CharClass kForeign = 0;
// How many site lines are searched between two calls of `idle`.
constexpr std::size_t kLinesPerIdle = 4096;
// How many site lines are searched side by side.
constexpr int kLanes = 8;

// One site line as the search walks it, with what the search's visitor keeps
// about it (see Automaton::Scan).
template <class LaneData>
struct Lane {
  const char16_t* at;  // the next unit to read
  const char16_t* end;
  State state;  // the state after the units before `at`
  [[no_unique_address]] LaneData data;
};

class Automaton {
 public:
  // Builds the automaton over the given non-empty entries, for a search of
  // `site_lines` lines; `terminal[i]` receives the state at which entries[i]
  // ends.
  Automaton(const std::vector<std::u16string_view>& entries, LinkList::Index site_lines,
            std::vector<State>& terminal);

  // Marks every entry that occurs within some line of `site`, on up to
  // `threads` threads, calling `idle` (when set) every kLinesPerIdle lines
  // or so.
  void MarkSeen(const LinkList& site, const std::function<void()>& idle, unsigned threads);

  [[nodiscard]] bool Seen(State terminal) const { return seen_[terminal] != 0; }

  // Walks lines [begin, end) of `site`, a LinkList (read as LinkList::View
  // reads its lines) or TextLines. Each lane, which walks one line after
  // another, holds a Visitor::LaneData; calls visitor.StartLine(data, index,
  // text) when its lane takes up a line, visitor.Match(data, at, report) at
  // each position of the line where entries end (`report` is the state of
  // the longest of them, `at` the position after them), and
  // visitor.LineEnd(data) after the last one. Lines are taken up in their
  // order and walked side by side, so the calls for different lines
  // interleave; those for one line come in its order.
  template <class Lines, class Visitor>
  void Scan(const Lines& site, LinkList::Index begin, LinkList::Index end,
            Visitor& visitor) const;
  // Walks every line of `site`, as Scan does, in ranges of lines on up to
  // `threads` threads, calling `idle` (when set) every kLinesPerIdle lines
  // or so, on the calling thread. Each range [begin, end) is walked with the
  // visitor that `visitors.ForRange(begin, end)` hands out (a pointer to it,
  // or an owner of one), which may be one that other threads use at the
  // same time.
  template <class Lines, class Visitors>
  void ScanAll(const Lines& site, const std::function<void()>& idle, Visitors& visitors,
               unsigned threads) const {
    internal::ParallelFor(
        static_cast<std::size_t>(site.Count()), kLinesPerIdle, kSearchGrainLines, threads,
        [&](std::size_t begin, std::size_t end) {
          const auto first = static_cast<LinkList::Index>(begin);
          const auto last = static_cast<LinkList::Index>(end);
          const auto visitor = visitors.ForRange(first, last);
          Scan(site, first, last, *visitor);
        },
        [&](std::size_t /*lines*/) {
          if (idle) idle();
        });
  }

  // Returns the number of states; every state is below it.
  [[nodiscard]] std::size_t StateCount() const { return nodes_.size(); }
  // Returns the state of the next shorter entry that ends where the entry of
  // `report` ends, or kNone.
  [[nodiscard]] State NextReport(State report) const {
    return nodes_[nodes_[report].failure].report;
  }

 private:
  // States are numbered breadth-first, so the children of a state are
  // consecutive and the shallow states, which the search visits most, lie
  // together at the front. The node is all the search reads of a state,
  // besides the classes of its children when it has several.
  struct Node {
    State first_child;
    State failure;
    State report;             // this state if an entry ends here, else the
                              // nearest such state on the failure chain
    CharClass first_class;    // the class of the edge to the first child
    std::uint16_t children;
  };

  void NumberUnitClasses(const std::vector<std::u16string_view>& entries);
  void BuildTrie(const std::vector<std::u16string_view>& entries, std::vector<State>& terminal);
  void LinkFailures(LinkList::Index site_lines);
  void TakeReport(State state);
  [[nodiscard]] State Child(State state, CharClass c) const;
  // The transition the search takes: through the dense table once the walk
  // reaches one of its states. Needs the table's rows and the failure links
  // of `state` and the states its failure chain passes.
  [[nodiscard]] State Next(State state, CharClass c) const;
  void MarkMatchesAt(State report);

  // The class of a code unit. The table is kept in pages of 256 units: a
  // page that holds no unit of any entry is the shared page of kForeign at
  // the front, so the table stays small whatever units the entries use.
  [[nodiscard]] CharClass ClassOf(char16_t unit) const {
    return class_of_[page_start_[unit >> 8] + (unit & 0xFF)];
  }

  std::array<std::uint32_t, 256> page_start_{};  // by unit >> 8: where its page begins
  std::vector<CharClass> class_of_;
  std::size_t classes_ = 1;          // kForeign included
  // The full transition table of the first dense_states_ states (the
  // shallowest): row s, column c is Next(s, c). Deeper states go by their
  // children and failure links until they reach a state of the table.
  BigVector<State> dense_;
  State dense_states_ = 0;
  BigVector<Node> nodes_;
  BigVector<CharClass> in_class_;  // by state: the class of the edge from its parent
  BigVector<std::uint8_t> seen_;
};

inline State Automaton::Child(State state, CharClass c) const {
  const Node& node = nodes_[state];
  // Deep states mostly have a single child, known from the node alone.
  if (node.children <= 1) {
    return node.children == 1 && node.first_class == c ? node.first_child : kNone;
  }
  const auto begin = in_class_.begin() + node.first_child;
  const auto end = begin + node.children;
  const auto found = std::lower_bound(begin, end, c);
  return found != end && *found == c ? static_cast<State>(found - in_class_.begin()) : kNone;
}

// The goto-or-fail transition of the automaton.
inline State Automaton::Next(State state, CharClass c) const {
  while (state >= dense_states_) {
    const State child = Child(state, c);
    if (child != kNone) return child;
    state = nodes_[state].failure;
  }
  return dense_[state * classes_ + c];
}

// Several lines are searched side by side, one unit of each in turn. The
// steps of one line depend on each other, those of different lines do not:
// the node of each line's next state is fetched ahead while the other lines
// take their steps, and only read (its matches marked, its transition taken)
// on that line's next turn.
template <class Lines, class Visitor>
void Automaton::Scan(const Lines& site, LinkList::Index begin, LinkList::Index end,
                     Visitor& visitor) const {
  Lane<typename Visitor::LaneData> lanes[kLanes] = {};
  LinkList::Index next_line = begin;
  // Points `lane` at the next line; false when there is none.
  const auto start_line = [&](auto& lane) {
    if (next_line == end) return false;
    const std::u16string_view line = site.View(next_line++);
    lane.at = line.data();
    lane.end = line.data() + line.size();
    lane.state = kRoot;
    visitor.StartLine(lane.data, next_line - 1, line);
    return true;
  };
  int busy = 0;
  while (busy < kLanes && start_line(lanes[busy])) ++busy;
  while (busy > 0) {
    for (int k = 0; k < busy;) {
      auto& lane = lanes[k];
      if (const State report = nodes_[lane.state].report; report != kNone) {
        visitor.Match(lane.data, lane.at, report);
      }
      if (lane.at == lane.end) {
        visitor.LineEnd(lane.data);
        if (!start_line(lane)) {
          // The last busy lane takes this one's place.
          if (--busy != k) lane = std::move(lanes[busy]);
          continue;
        }
      } else {
        lane.state = Next(lane.state, ClassOf(*lane.at++));
        __builtin_prefetch(&nodes_[lane.state]);
      }
      ++k;
    }
  }
}

}  // namespace tessarin::internal

#endif  // TESSARIN_CORE_SRC_AUTOMATON_H_
