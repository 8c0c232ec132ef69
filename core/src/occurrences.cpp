// FindOccurrences and OccurrenceFinder, what the report tells of each
// entry: the automaton's scan with a visitor that tallies every line and
// every bounded occurrence, where FindExpected only marks what it has seen.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "occurrences.h"

#include "automaton.h"
#include "tessarin/ascii.h"
#include "tessarin/big_buffer.h"
#include "text_services.h"
#include "utf16.h"

namespace tessarin {
namespace {

using internal::Automaton;
using internal::kNone;
using internal::State;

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

constexpr char32_t kZeroWidthNonJoiner = 0x200C;
constexpr char32_t kZeroWidthJoiner = 0x200D;

// Whether `c` may be part of a host name: a letter, a digit, a combining
// mark or a joiner of any script, "-" or "_".
bool IsHostChar(char32_t c) {
  if (c < 0x80) {  // most are ASCII: no need to ask the character database
    return IsAsciiAlnum(c) || c == '-' || c == '_';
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

}  // namespace tessarin
