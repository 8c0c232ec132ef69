// MakeReport: one FindOccurrences search over the site list finds, at once,
// the expected entries themselves (which list each goes to, the first line
// and the number of lines that hold it, whether any occurrence is bounded)
// and the forms of them that the space, www and idn hints look for. The
// same automaton then searches the site lines longer than a line that is
// read, whole, for the cut hint (when there are such lines and missing
// entries). The same-site hint, which no substring search can decide, takes
// one more pass over the site lines, for the missing entries that no other
// hint explains.
#include "tessarin/report.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "grains.h"
#include "host_names.h"
#include "occurrences.h"
#include "parallel.h"
#include "text_services.h"
#include "tessarin/big_buffer.h"
#include "tessarin/normalize.h"

namespace tessarin {
namespace {

using Line = LinkList::Index;

// How many site lines the same-site pass goes through between two calls of
// `idle`, and how many entries one thread takes at a time (their rows filled
// in, or their registrable domains looked up).
constexpr std::size_t kLinesPerIdle = 4096;
constexpr std::size_t kEntriesPerRange = 1024;

constexpr std::u16string_view kWwwPrefix = u"www.";

// Whether `unit` is white space: the characters with Unicode's White_Space
// property, a list that has stayed the same since Unicode 6.0. All are in the
// Basic Multilingual Plane, so one unit each.
constexpr bool IsWhiteSpace(char16_t unit) {
  return (unit >= 0x09 && unit <= 0x0D) || unit == 0x20 || unit == 0x85 || unit == 0xA0 ||
         unit == 0x1680 || (unit >= 0x2000 && unit <= 0x200A) || unit == 0x2028 ||
         unit == 0x2029 || unit == 0x202F || unit == 0x205F || unit == 0x3000;
}

std::u16string_view TrimWhiteSpace(std::u16string_view text) {
  while (!text.empty() && IsWhiteSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsWhiteSpace(text.back())) text.remove_suffix(1);
  return text;
}

// What the one search over the site list looks for: every expected entry,
// as pattern i for expected line i, then the forms of the entries that the
// space, www and idn hints look for, where they apply. Which entries are
// missing is known only once the search is done, so every entry's forms are
// looked for.
class SearchPatterns {
 public:
  static constexpr std::size_t kNoPattern = SIZE_MAX;
  // The patterns of one entry's forms, or kNoPattern where a hint does not
  // apply (the cut hint looks for the entry itself).
  struct Forms {
    std::size_t trimmed = kNoPattern;     // without leading and trailing white space
    std::size_t www_rest = kNoPattern;    // what follows "www."
    std::size_t other_idna = kNoPattern;  // the other IDNA form
  };

  explicit SearchPatterns(const LinkList& expected) {
    const auto count = static_cast<std::size_t>(expected.Count());
    patterns_.reserve(count + count / 2);
    for (std::size_t i = 0; i < count; ++i) {
      patterns_.push_back(expected.View(static_cast<Line>(i)));
    }
    forms_.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
      if (!patterns_[i].empty()) AddFormsOf(i);
    }
    // The other IDNA forms are views into idna_text_ only now that it is
    // complete.
    std::size_t start = 0;
    for (const auto& [i, end] : idna_ends_) {
      forms_[i].other_idna = Add(std::u16string_view(idna_text_).substr(start, end - start));
      start = end;
    }
  }

  [[nodiscard]] std::span<const std::u16string_view> patterns() const { return patterns_; }
  [[nodiscard]] const Forms& forms(std::size_t expected_line) const {
    return forms_[expected_line];
  }
  // Returns how many expected lines there are, and how many of their
  // entries are not empty.
  [[nodiscard]] std::size_t lines() const { return forms_.size(); }
  [[nodiscard]] std::size_t entries() const { return entries_; }

 private:
  // Adds the forms of the entry of expected line i, the other IDNA form to
  // idna_text_ for now.
  void AddFormsOf(std::size_t i) {
    ++entries_;
    const std::u16string_view entry = patterns_[i];
    if (const std::u16string_view trimmed = TrimWhiteSpace(entry); trimmed != entry) {
      forms_[i].trimmed = Add(trimmed);
    }
    if (entry.starts_with(kWwwPrefix)) forms_[i].www_rest = Add(entry.substr(kWwwPrefix.size()));
    const std::u16string other = internal::OtherIdnaForm(entry);
    if (other.empty()) return;
    idna_text_ += other;
    idna_ends_.emplace_back(i, idna_text_.size());
  }

  // Returns the pattern number of `form`, a new pattern, or kNoPattern for
  // an empty one.
  std::size_t Add(std::u16string_view form) {
    if (form.empty()) return kNoPattern;
    patterns_.push_back(form);
    return patterns_.size() - 1;
  }

  BigVector<std::u16string_view> patterns_;
  BigVector<Forms> forms_;    // by expected line
  std::u16string idna_text_;  // the other IDNA forms, one after another
  std::vector<std::pair<std::size_t, std::size_t>> idna_ends_;  // expected line, end in idna_text_
  std::size_t entries_ = 0;
};

// The site lines longer than a line that is read, each read whole: as
// normalising would leave it if it read the whole line (the line as it is
// where that is empty), for the cut hint.
class LongLines {
 public:
  explicit LongLines(const LinkList& loaded_site) {
    for (Line j = 0; j < loaded_site.Count(); ++j) {
      const std::u16string_view whole = loaded_site.WholeView(j);
      if (whole.size() <= LinkList::kMaxLineRead) continue;
      std::u16string text = NormalizeLink(whole);
      texts_.push_back(text.empty() ? std::u16string(whole) : std::move(text));
      lines_.push_back(j);
    }
    views_.assign(texts_.begin(), texts_.end());
  }

  [[nodiscard]] bool empty() const { return lines_.empty(); }
  [[nodiscard]] std::span<const std::u16string_view> texts() const { return views_; }
  // Returns the site line of texts()[k].
  [[nodiscard]] Line line(Line k) const { return lines_[static_cast<std::size_t>(k)]; }

 private:
  std::vector<std::u16string> texts_;
  std::vector<std::u16string_view> views_;
  std::vector<Line> lines_;
};

// What the searches found: `site` over the site lines as read, `cut` over
// the long lines whole (none when that search was not needed).
struct Findings {
  std::vector<Occurrences> site;
  std::vector<Occurrences> cut;
  const LongLines& long_lines;
};

// The hint that the searches' findings give the entry of expected line `i`
// with the forms `forms`, and the site line it points to; Hint::kNone when
// none applies.
std::pair<Hint, Line> FirstHint(std::size_t i, const SearchPatterns::Forms& forms,
                                const Findings& found) {
  const auto line = [&](std::size_t pattern, Line Occurrences::*which) {
    return pattern == SearchPatterns::kNoPattern ? Occurrences::kNoLine
                                                 : found.site[pattern].*which;
  };
  const Line cut = found.cut.empty() || found.cut[i].first_line == Occurrences::kNoLine
                       ? Occurrences::kNoLine
                       : found.long_lines.line(found.cut[i].first_line);
  const std::pair<Hint, Line> hints[] = {
      {Hint::kSpace, line(forms.trimmed, &Occurrences::first_line)},
      {Hint::kCut, cut},
      {Hint::kWww, line(forms.www_rest, &Occurrences::first_whole_line)},
      {Hint::kIdn, line(forms.other_idna, &Occurrences::first_line)},
  };
  for (const auto& hint : hints) {
    if (hint.second != Occurrences::kNoLine) return hint;
  }
  return {Hint::kNone, ReportRow::kNoLine};
}

void SetHint(ReportRow& row, Hint hint, Line line, const LinkList& loaded_site) {
  row.hint = hint;
  row.hint_site_line = line;
  row.hint_site_text = loaded_site.WholeView(line);
}

// Fills in `row` for the entry of expected line `line` from what the search
// found, all but the same-site hint.
void FillRow(ReportRow& row, Line line, const SearchPatterns& search, const Findings& found,
             const LinkList& loaded_site) {
  const auto i = static_cast<std::size_t>(line);
  const Occurrences& occurrences = found.site[i];
  row.expected_line = line;
  row.entry = search.patterns()[i];
  row.site_lines = occurrences.lines;
  row.white = occurrences.lines > 0;
  if (row.white) {
    row.site_line = occurrences.first_line;
    row.site_text = loaded_site.WholeView(row.site_line);
    row.partial = occurrences.first_bounded_line == Occurrences::kNoLine;
    return;
  }
  const auto [hint, hint_line] = FirstHint(i, search.forms(i), found);
  if (hint != Hint::kNone) SetHint(row, hint, hint_line, loaded_site);
}

// The registrable domains that the same-site pass looks for, with the rows
// that look for each, in their ASCII form (see AsciiNames). A host has the
// registrable domain D only when its ASCII form is D or ends in "." and D,
// so a host is worth asking the public suffix list about only when such a
// tail of it is looked for. To rule most hosts out in one pass over their
// units, the tails are hashed from the host's end, and a small table that
// counts the domains looked for by their hash is tried before the domains
// themselves, which are kept in the order of their hash.
class LookedForDomains {
 public:
  // Looks for the registrable domains of the entries of rows[r], for every r
  // of `unexplained`, asking the public suffix list on up to `threads`
  // threads.
  LookedForDomains(const ReportRows& rows, const std::vector<std::size_t>& unexplained,
                   unsigned threads)
      : looked_for_(unexplained.size()) {
    internal::ParallelFor(
        unexplained.size(), kEntriesPerRange, internal::kSameSiteGrainEntries, threads,
        [&](std::size_t begin, std::size_t end) {
          internal::AsciiNames ascii;
          for (std::size_t k = begin; k < end; ++k) {
            std::u16string domain = internal::SiteOf(rows[unexplained[k]].entry, ascii);
            const std::uint64_t hash = HashOf(domain);
            looked_for_[k] = LookedFor{hash, std::move(domain), unexplained[k]};
          }
        },
        {});
    std::erase_if(looked_for_, [](const LookedFor& l) { return l.domain.empty(); });
    std::sort(looked_for_.begin(), looked_for_.end(), [](const LookedFor& a, const LookedFor& b) {
      return a.hash != b.hash ? a.hash < b.hash : a.row < b.row;
    });
    left_ = looked_for_.size();
    const int bits = std::bit_width(left_ * 8);  // an eighth of the slots used at most
    shift_ = 64 - bits;
    counts_.assign(std::size_t{1} << bits, 0);
    for (const LookedFor& l : looked_for_) {
      std::uint8_t& count = counts_[Slot(l.hash)];
      if (count != kSaturated) ++count;
    }
  }

  [[nodiscard]] bool empty() const { return left_ == 0; }

  // Returns whether the ASCII form of `host` (its port aside) is, or ends
  // in "." and, a domain looked for. A registrable domain is a public suffix
  // and a label before it, so a tail without a dot is never one.
  [[nodiscard]] bool EndsInOne(std::u16string_view host, internal::AsciiNames& ascii) const {
    host = ascii.Of(internal::WithoutPort(host));
    std::uint64_t hash = 0;
    bool dotted = false;
    for (std::size_t i = host.size(); i-- > 0;) {
      hash = hash * kMultiplier + host[i];
      if (i == 0 || host[i - 1] == u'.') {
        if (dotted && counts_[Slot(hash)] != 0 && !Matching(hash, host.substr(i)).empty()) {
          return true;
        }
        dotted = true;
      }
    }
    return false;
  }

  // Returns the rows that look for `domain`, an ASCII form, and looks for
  // it no more.
  std::vector<std::size_t> Take(std::u16string_view domain) {
    std::vector<std::size_t> rows;
    const std::uint64_t hash = HashOf(domain);
    for (const std::size_t k : Matching(hash, domain)) {
      looked_for_[k].taken = true;
      rows.push_back(looked_for_[k].row);
      std::uint8_t& count = counts_[Slot(hash)];
      if (count != kSaturated) --count;  // a saturated count stays: "maybe"
    }
    left_ -= rows.size();
    return rows;
  }

 private:
  static constexpr std::uint64_t kMultiplier = 0x100000001B3;
  static constexpr std::uint8_t kSaturated = 255;

  struct LookedFor {
    std::uint64_t hash = 0;  // of the domain, as HashOf gives it
    std::u16string domain;
    std::size_t row = 0;
    bool taken = false;
  };

  // The hash of a text from its end, as EndsInOne takes it.
  static std::uint64_t HashOf(std::u16string_view text) {
    std::uint64_t hash = 0;
    for (std::size_t i = text.size(); i-- > 0;) hash = hash * kMultiplier + text[i];
    return hash;
  }
  [[nodiscard]] std::size_t Slot(std::uint64_t hash) const {
    return static_cast<std::size_t>((hash * 0x9E3779B97F4A7C15) >> shift_);
  }

  // Returns where in looked_for_ `domain`, of hash `hash`, is looked for
  // and not taken yet.
  [[nodiscard]] std::vector<std::size_t> Matching(std::uint64_t hash,
                                                  std::u16string_view domain) const {
    std::vector<std::size_t> matching;
    auto k = std::partition_point(looked_for_.begin(), looked_for_.end(),
                                  [&](const LookedFor& l) { return l.hash < hash; });
    for (; k != looked_for_.end() && k->hash == hash; ++k) {
      if (!k->taken && k->domain == domain) matching.push_back(k - looked_for_.begin());
    }
    return matching;
  }

  std::vector<LookedFor> looked_for_;  // by hash, then row
  std::size_t left_ = 0;               // how many are not taken yet
  std::vector<std::uint8_t> counts_;   // by Slot of their hash: how many of looked_for_ are not taken
  int shift_ = 64;
};

// Gives the same-site hint to the rows of `unexplained` whose entry has a
// registrable domain that some site line's host has too (both without a
// port, compared in their ASCII form), pointing at the first such line. The
// lines whose host may end in a domain looked for are picked out on up to
// `threads` threads; only those few are then taken in order, and the public
// suffix list asked about them.
void AddSameSiteHints(const LinkList& loaded_site, const LinkList& site,
                      const std::vector<std::size_t>& unexplained, ReportRows& rows,
                      const std::function<void()>& idle, unsigned threads) {
  LookedForDomains looked_for(rows, unexplained, threads);
  if (looked_for.empty()) return;
  const auto lines = static_cast<std::size_t>(site.Count());
  // By range of kLinesPerIdle lines: its lines that may be.
  std::vector<std::vector<Line>> maybe((lines + kLinesPerIdle - 1) / kLinesPerIdle);
  internal::ParallelFor(
      lines, kLinesPerIdle, internal::kSameSiteGrainLines, threads,
      [&](std::size_t begin, std::size_t end) {
        std::vector<Line>& range = maybe[begin / kLinesPerIdle];
        internal::AsciiNames ascii;
        for (auto j = static_cast<Line>(begin); j < static_cast<Line>(end); ++j) {
          if (looked_for.EndsInOne(site.View(j), ascii)) range.push_back(j);
        }
      },
      [&](std::size_t /*lines*/) {
        if (idle) idle();
      });
  internal::AsciiNames ascii;
  for (const std::vector<Line>& range : maybe) {
    for (const Line j : range) {
      // A domain taken by an earlier line is looked for no more.
      const std::u16string_view host = site.View(j);
      if (!looked_for.EndsInOne(host, ascii)) continue;
      for (const std::size_t r : looked_for.Take(internal::SiteOf(host, ascii))) {
        SetHint(rows[r], Hint::kSameSite, j, loaded_site);
      }
    }
  }
}

}  // namespace

std::string_view HintName(Hint hint) {
  switch (hint) {
    case Hint::kNone:
      return "";
    case Hint::kSpace:
      return "space";
    case Hint::kCut:
      return "cut";
    case Hint::kWww:
      return "www";
    case Hint::kIdn:
      return "idn";
    case Hint::kSameSite:
      return "same-site";
  }
  return "";
}

struct ReportMaker::Prepared {
  Prepared(const LinkList& expected, LinkList::Index site_lines)
      : search(expected),
        finder(search.patterns(), site_lines) {}

  SearchPatterns search;
  OccurrenceFinder finder;
};

ReportMaker::ReportMaker(const LinkList& expected, LinkList::Index site_lines)
    : prepared_(std::make_unique<Prepared>(expected, site_lines)) {}

ReportMaker::~ReportMaker() = default;

ReportRows ReportMaker::Make(const LinkList& loaded_site, const LinkList& site,
                             const std::function<void()>& idle, unsigned threads) {
  const SearchPatterns& search = prepared_->search;
  const LongLines long_lines(loaded_site);
  Findings found{prepared_->finder.Find(site, idle, threads), {}, long_lines};
  bool missing = false;
  for (std::size_t i = 0; i < search.lines() && !missing; ++i) {
    missing = !search.patterns()[i].empty() && found.site[i].lines == 0;
  }
  if (missing && !long_lines.empty()) {
    found.cut = prepared_->finder.Find(long_lines.texts(), idle, threads);
  }

  // Row k is for the k-th non-empty entry; the rows are filled in on up to
  // `threads` threads.
  std::vector<Line> row_line;  // by row: its expected line
  row_line.reserve(search.entries());
  for (std::size_t i = 0; i < search.lines(); ++i) {
    if (!search.patterns()[i].empty()) row_line.push_back(static_cast<Line>(i));
  }
  ReportRows rows(row_line.size());
  internal::ParallelFor(
      rows.size(), kEntriesPerRange, internal::kReportRowsGrain, threads,
      [&](std::size_t begin, std::size_t end) {
        for (std::size_t k = begin; k < end; ++k) {
          FillRow(rows[k], row_line[k], search, found, loaded_site);
        }
      },
      {});
  std::vector<std::size_t> unexplained;  // black rows without a hint so far
  for (std::size_t k = 0; k < rows.size(); ++k) {
    if (!rows[k].white && rows[k].hint == Hint::kNone) unexplained.push_back(k);
  }
  AddSameSiteHints(loaded_site, site, unexplained, rows, idle, threads);
  return rows;
}

ReportRows MakeReport(const LinkList& loaded_site, const LinkList& site, const LinkList& expected,
                      const std::function<void()>& idle, unsigned threads) {
  return ReportMaker(expected, site.Count()).Make(loaded_site, site, idle, threads);
}

}  // namespace tessarin
