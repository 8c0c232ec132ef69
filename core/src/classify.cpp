// FindExpected, the search behind ClassifyLinks: an Aho-Corasick automaton over the distinct
// non-empty expected entries, run once over every site line. Each site line
// is scanned from the automaton's root, so an entry is only ever found within
// one line, and the whole search is linear in the size of both lists.
// FindOccurrences runs the same automaton and, where FindExpected only marks
// what it has seen, tallies every line and every bounded occurrence.
#include <algorithm>
#include <array>
#include <atomic>
#include <bitset>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <utility>

#include "tessarin/big_buffer.h"
#include "tessarin/classify.h"
#include "parallel.h"
#include "text_services.h"
#include "utf16.h"

namespace tessarin {
namespace {

using State = std::uint32_t;
constexpr State kRoot = 0;
constexpr State kNone = UINT32_MAX;
// Code units that occur in no entry share class 0, which sends the automaton
// back to its root.
using CharClass = std::uint16_t;
constexpr CharClass kForeign = 0;
// The size of the table of full transitions for the shallowest states: 1 MiB.
constexpr std::size_t kDenseTableEntries = std::size_t{1} << 18;
// The least size of that table, and a usual site line's length in units.
constexpr std::size_t kMinDenseTableEntries = 1024;
constexpr std::size_t kUnitsPerLine = 32;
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

// Texts searched as site lines are, each whole, however long.
struct TextLines {
  std::span<const std::u16string_view> texts;
  [[nodiscard]] LinkList::Index Count() const {
    return static_cast<LinkList::Index>(texts.size());
  }
  [[nodiscard]] std::u16string_view View(LinkList::Index i) const {
    return texts[static_cast<std::size_t>(i)];
  }
};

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
        static_cast<std::size_t>(site.Count()), kLinesPerIdle, threads,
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
  void LinkFailures(const BigVector<State>& parent, const BigVector<std::uint8_t>& ends);
  void FillDenseTable(LinkList::Index site_lines);
  [[nodiscard]] State Child(State state, CharClass c) const;
  // The transition the search takes: through the dense table once the walk
  // reaches one of its states. Needs FillDenseTable.
  [[nodiscard]] State Next(State state, CharClass c) const;
  // The same transition by children and failure links alone, for building
  // the failure links and the dense table, before the table exists.
  [[nodiscard]] State Transition(State state, CharClass c) const;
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

State Automaton::Child(State state, CharClass c) const {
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
State Automaton::Next(State state, CharClass c) const {
  while (state >= dense_states_) {
    const State child = Child(state, c);
    if (child != kNone) return child;
    state = nodes_[state].failure;
  }
  return dense_[state * classes_ + c];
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

constexpr char32_t kZeroWidthNonJoiner = 0x200C;
constexpr char32_t kZeroWidthJoiner = 0x200D;

// Whether `c` may be part of a host name: a letter, a digit, a combining
// mark or a joiner of any script, "-" or "_".
bool IsHostChar(char32_t c) {
  if (c < 0x80) {  // most are ASCII: no need to ask the character database
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           (c >= 'A' && c <= 'Z');
  }
  return c == kZeroWidthNonJoiner || c == kZeroWidthJoiner || internal::IsLetterDigitOrMark(c);
}

// Whether the code point that begins at unit `at` of `line` may be part of a
// host name; false at the line's end.
bool HostCharAt(std::u16string_view line, std::size_t at) {
  return at < line.size() && IsHostChar(internal::NextCodePoint(line, at));
}

// How an occurrence starts, by what comes before it.
enum class Start : std::uint8_t {
  kInside,    // a host name character: the occurrence is inside a longer name
  kAfterDot,  // ".": bounded, but a label of a longer name
  kWhole,     // the line's start or another character that ends a host name
};

// How the occurrence that begins at unit `at` of `line` starts.
Start StartAt(std::u16string_view line, std::size_t at) {
  if (at == 0) return Start::kWhole;
  const char32_t before = internal::PreviousCodePoint(line, at);
  if (IsHostChar(before)) return Start::kInside;
  return before == u'.' ? Start::kAfterDot : Start::kWhole;
}

// What FindOccurrences tallies for its entries, from the search's matches.
// Ranges of site lines that are searched at the same time tally apart, each
// in a set of counts (the visitor of Automaton::Scan) that no other range
// uses meanwhile; the sets are added up at the end. A line is always
// searched whole within one range, and a set tallies its lines in their
// order: numbers of lines add up, the first lines are the least.
//
// The entries that end at one position of a line are a chain: the longest,
// then each next shorter one that ends there (Automaton::NextReport). The
// work for a line is bounded by its length and the entries it holds: each
// entry is counted once per line (a chain is walked only until an entry
// counted for the line already, whose chain was counted with it), and
// whether an entry occurs bounded is settled at its first bounded
// occurrence. What comes before an entry of a chain other than the longest
// is a unit of the next longer one, known before the search; the walks for
// boundedness skip, by pointers that they shorten as they go, the entries
// of a chain that are settled or that the entry before them rules out.
class OccurrenceTally {
 public:
  // Tallies the entries of `automaton`, where entries[k] ends at terminal[k].
  OccurrenceTally(const Automaton& automaton, const std::vector<std::u16string_view>& entries,
                  const std::vector<State>& terminal)
      : tally_of_(automaton.StateCount(), kNoTally) {
    chains_.reserve(entries.size());
    BigVector<State> states;  // by tally
    BigVector<std::u16string_view> texts;
    states.reserve(entries.size());
    for (std::size_t k = 0; k < entries.size(); ++k) {
      if (tally_of_[terminal[k]] != kNoTally) continue;
      tally_of_[terminal[k]] = static_cast<TallyIndex>(chains_.size());
      chains_.push_back(Chain{entries[k].size()});
      states.push_back(terminal[k]);
      texts.push_back(entries[k]);
    }
    // Every state on a report chain is where some entry ends: it has a tally.
    for (std::size_t t = 0; t < chains_.size(); ++t) {
      const State next = automaton.NextReport(states[t]);
      if (next == kNone) continue;
      Chain& chain = chains_[t];
      chain.next = tally_of_[next];
      // The next one ends the longer one: `at` is where it starts in it.
      const std::size_t at = chain.length - chains_[chain.next].length;
      const std::u16string_view text = texts[t];
      chain.next_start_in_line = at == 1 && internal::IsTrailSurrogate(text[0]);
      chain.next_start = StartAt(text, at);
    }
  }

  class Counts;
  // Gives a set of counts back to the tally once its range is done.
  struct GiveBack {
    void operator()(Counts* counts) const;
    OccurrenceTally* tally;
  };
  // Hands out a set of counts that no other range is using and that has
  // tallied no line from `begin` on, for the lines [begin, end).
  std::unique_ptr<Counts, GiveBack> ForRange(LinkList::Index begin, LinkList::Index end);

  // Returns what was tallied for the entry that ends at `terminal`, once the
  // search is done.
  [[nodiscard]] Occurrences Of(State terminal) const;

 private:
  using TallyIndex = std::uint32_t;
  static constexpr TallyIndex kNoTally = UINT32_MAX;
  static constexpr LinkList::Index kNever = std::numeric_limits<LinkList::Index>::max();

  // The way along an entry's report chain.
  struct Chain {
    std::size_t length;          // of the entry
    TallyIndex next = kNoTally;  // the next shorter entry that ends where it ends
    // How the next one starts: by the unit of this one before it, or, when
    // that unit is this one's first and a trail surrogate (which may pair
    // with the unit before), by the line.
    Start next_start = Start::kInside;
    bool next_start_in_line = false;
  };

  BigVector<TallyIndex> tally_of_;  // by state: its tally where an entry ends there
  BigVector<Chain> chains_;         // by tally
  std::mutex mutex_;                // guards the two below
  std::vector<std::unique_ptr<Counts>> sets_;
  std::vector<Counts*> free_;  // those of sets_ that no range is using
};

// What one range of lines, at a time, tallies. A line's matches are kept
// until its end and the lines are tallied in their order, each once all
// lines before it in the range are, however the lanes' calls interleave.
class OccurrenceTally::Counts {
 public:
  explicit Counts(const OccurrenceTally& tally)
      : tally_(tally),
        counts_(tally.chains_.size()),
        bounded_(tally, Start::kAfterDot),
        whole_(tally, Start::kWhole) {}

  // Entries that end at one position of a line.
  struct Hit {
    State report;     // the longest of them
    std::size_t end;  // the position after them
  };
  // The line a lane walks, and the hits in it so far.
  struct LaneData {
    std::u16string_view text;
    LinkList::Index index = 0;
    std::vector<Hit> hits;
  };

  // Returns the first line that this set has not tallied and may tally.
  [[nodiscard]] LinkList::Index next_line() const { return next_line_; }

  // Takes the lines [begin, end), which follow every line tallied so far.
  void StartRange(LinkList::Index begin, LinkList::Index end) {
    range_begin_ = next_line_ = begin;
    ended_.assign(static_cast<std::size_t>(end - begin), std::nullopt);
  }

  void StartLine(LaneData& data, LinkList::Index index, std::u16string_view text) {
    data.text = text;
    data.index = index;
    if (!spare_.empty()) {
      data.hits = std::move(spare_.back());
      spare_.pop_back();
    }
  }

  void Match(LaneData& data, const char16_t* at, State report) {
    data.hits.push_back(Hit{report, static_cast<std::size_t>(at - data.text.data())});
  }

  // Tallies the line, and the lines after it that ended before it, or
  // keeps it until the lines before it have ended.
  void LineEnd(LaneData& data) {
    ended_[Slot(data.index)] = std::move(data);
    data.hits = {};
    const auto range_end = range_begin_ + static_cast<LinkList::Index>(ended_.size());
    for (std::optional<LaneData>* line; next_line_ < range_end &&
                                        (line = &ended_[Slot(next_line_)])->has_value();
         ++next_line_) {
      Tally(**line);
      (*line)->hits.clear();
      spare_.push_back(std::move((*line)->hits));
      line->reset();
    }
  }

  // Adds what this set tallied for the entry of `tally` to `sum`.
  void AddTo(Occurrences& sum, TallyIndex tally) const {
    const Count& count = counts_[tally];
    sum.lines += count.lines;
    sum.first_line = std::min(sum.first_line, count.first_line);
    sum.first_bounded_line = std::min(sum.first_bounded_line, bounded_.first(tally));
    sum.first_whole_line = std::min(sum.first_whole_line, whole_.first(tally));
  }

 private:
  struct Count {
    LinkList::Index counted_line = -1;
    LinkList::Index lines = 0;
    LinkList::Index first_line = kNever;
  };

  // The first line where each entry occurs bounded, at least as bounded as
  // `least` (Start::kAfterDot: bounded; Start::kWhole: a whole host name),
  // and the pointers that skip the entries of chains that need no look.
  class FirstBounded {
   public:
    FirstBounded(const OccurrenceTally& tally, Start least)
        : tally_(tally), least_(least), first_(tally.chains_.size(), kNever),
          skip_(tally.chains_.size()) {
      for (std::size_t t = 0; t < skip_.size(); ++t) skip_[t] = tally.chains_[t].next;
    }

    [[nodiscard]] LinkList::Index first(TallyIndex t) const { return first_[t]; }

    // Notes line `index` (`text`) for the entries of the chain from `longest`
    // on that occur bounded at their end, `end`, the line's end or a
    // character that ends a host name.
    void Note(std::u16string_view text, std::size_t end, TallyIndex longest,
              LinkList::Index index) {
      const auto& chains = tally_.chains_;
      if (first_[longest] == kNever && StartAt(text, end - chains[longest].length) >= least_) {
        first_[longest] = index;
      }
      for (TallyIndex t = NextToLookAt(longest); t != kNoTally; t = NextToLookAt(t)) {
        const TallyIndex next = chains[t].next;
        const Start start = chains[t].next_start_in_line
                                ? StartAt(text, end - chains[next].length)
                                : chains[t].next_start;
        if (start >= least_) first_[next] = index;
        t = next;
      }
    }

   private:
    // Whether the chain goes on from `t` to an entry not settled yet that
    // `t` does not rule out.
    [[nodiscard]] bool LooksOn(TallyIndex t) const {
      const Chain& chain = tally_.chains_[t];
      return chain.next != kNoTally && first_[chain.next] == kNever &&
             (chain.next_start_in_line || chain.next_start >= least_);
    }

    // Returns the first entry from `t` on, along its chain, that LooksOn,
    // or kNoTally; shortens the pointers it went by. An entry that does not
    // look on never will: what rules it out stays.
    TallyIndex NextToLookAt(TallyIndex t) {
      TallyIndex found = t;
      while (found != kNoTally && !LooksOn(found)) found = skip_[found];
      while (t != found) {
        const TallyIndex after = skip_[t];
        skip_[t] = found;
        t = after;
      }
      return found;
    }

    const OccurrenceTally& tally_;
    Start least_;
    BigVector<LinkList::Index> first_;  // by tally
    BigVector<TallyIndex> skip_;        // by tally: no entry to look at before it
  };

  void Tally(const LaneData& line) {
    for (const Hit& hit : line.hits) {
      const TallyIndex tally = tally_.tally_of_[hit.report];
      CountLine(tally, line.index);
      if (!HostCharAt(line.text, hit.end)) {
        bounded_.Note(line.text, hit.end, tally, line.index);
        whole_.Note(line.text, hit.end, tally, line.index);
      }
    }
  }

  // Counts `line` for the entry of tally `first` and the entries that end
  // where it does. Once one is counted for this line, so is the rest of its
  // chain.
  void CountLine(TallyIndex first, LinkList::Index line) {
    for (TallyIndex t = first; t != kNoTally; t = tally_.chains_[t].next) {
      Count& count = counts_[t];
      if (count.counted_line == line) return;
      count.counted_line = line;
      ++count.lines;
      count.first_line = std::min(count.first_line, line);
    }
  }

  const OccurrenceTally& tally_;
  BigVector<Count> counts_;  // by tally
  FirstBounded bounded_, whole_;
  [[nodiscard]] std::size_t Slot(LinkList::Index line) const {
    return static_cast<std::size_t>(line - range_begin_);
  }

  // The lines of the range that have ended and wait for those before them,
  // by line from the range's first.
  std::vector<std::optional<LaneData>> ended_;
  LinkList::Index range_begin_ = 0;
  LinkList::Index next_line_ = 0;
  std::vector<std::vector<Hit>> spare_;  // emptied vectors of hits, for new lines
};

void OccurrenceTally::GiveBack::operator()(Counts* counts) const {
  const std::lock_guard lock(tally->mutex_);
  tally->free_.push_back(counts);
}

std::unique_ptr<OccurrenceTally::Counts, OccurrenceTally::GiveBack> OccurrenceTally::ForRange(
    LinkList::Index begin, LinkList::Index end) {
  const std::lock_guard lock(mutex_);
  // Ranges are handed out in their order, but a thread may come for its
  // set late: a set goes only to lines after all it has tallied.
  auto usable = std::find_if(free_.begin(), free_.end(),
                             [&](const Counts* counts) { return counts->next_line() <= begin; });
  if (usable == free_.end()) {
    sets_.push_back(std::make_unique<Counts>(*this));
    usable = free_.insert(free_.end(), sets_.back().get());
  }
  Counts* counts = *usable;
  free_.erase(usable);
  counts->StartRange(begin, end);
  return {counts, GiveBack{this}};
}

Occurrences OccurrenceTally::Of(State terminal) const {
  Occurrences sum{kNever, 0, kNever, kNever};
  for (const auto& counts : sets_) counts->AddTo(sum, tally_of_[terminal]);
  const auto line_or_none = [](LinkList::Index line) {
    return line == kNever ? Occurrences::kNoLine : line;
  };
  return Occurrences{line_or_none(sum.first_line), sum.lines,
                     line_or_none(sum.first_bounded_line), line_or_none(sum.first_whole_line)};
}

}  // namespace

struct OccurrenceFinder::Prepared {
  Prepared(std::span<const std::u16string_view> patterns, LinkList::Index site_lines)
      : pattern_count(patterns.size()) {
    entries.reserve(patterns.size());
    entry_pattern.reserve(patterns.size());
    for (std::size_t i = 0; i < patterns.size(); ++i) {
      if (patterns[i].empty()) continue;
      entries.push_back(patterns[i]);
      entry_pattern.push_back(i);
    }
    if (entries.empty()) return;
    automaton.emplace(entries, site_lines, terminal);
    tally.emplace(*automaton, entries, terminal);
  }

  // Searches `lines`, with a fresh tally unless this is the first search.
  template <class Lines>
  std::vector<Occurrences> Find(const Lines& lines, const std::function<void()>& idle,
                                unsigned threads) {
    std::vector<Occurrences> occurrences(pattern_count);
    if (!automaton) return occurrences;
    if (searched) tally.emplace(*automaton, entries, terminal);
    searched = true;
    automaton->ScanAll(lines, idle, *tally, threads);
    for (std::size_t k = 0; k < terminal.size(); ++k) {
      occurrences[entry_pattern[k]] = tally->Of(terminal[k]);
    }
    return occurrences;
  }

  std::size_t pattern_count;
  std::vector<std::u16string_view> entries;  // the non-empty patterns
  BigVector<std::size_t> entry_pattern;      // entries[k] is pattern entry_pattern[k]
  std::vector<State> terminal;
  std::optional<Automaton> automaton;  // none without entries
  std::optional<OccurrenceTally> tally;
  bool searched = false;
};

OccurrenceFinder::OccurrenceFinder(std::span<const std::u16string_view> patterns,
                                   LinkList::Index site_lines)
    : prepared_(std::make_unique<Prepared>(patterns, site_lines)) {}

OccurrenceFinder::~OccurrenceFinder() = default;

std::vector<Occurrences> OccurrenceFinder::Find(const LinkList& site,
                                                const std::function<void()>& idle,
                                                unsigned threads) {
  return prepared_->Find(site, idle, threads);
}

std::vector<Occurrences> OccurrenceFinder::Find(std::span<const std::u16string_view> lines,
                                                const std::function<void()>& idle,
                                                unsigned threads) {
  return prepared_->Find(TextLines{lines}, idle, threads);
}

std::vector<Occurrences> FindOccurrences(const LinkList& site,
                                         std::span<const std::u16string_view> patterns,
                                         const std::function<void()>& idle, unsigned threads) {
  return OccurrenceFinder(patterns, site.Count()).Find(site, idle, threads);
}

struct ExpectedFinder::Prepared {
  Prepared(const LinkList& expected, LinkList::Index site_lines)
      : expected_count(static_cast<std::size_t>(expected.Count())) {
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
