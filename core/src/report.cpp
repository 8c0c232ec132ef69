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

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "grains.h"
#include "occurrences.h"
#include "parallel.h"
#include "same_site_hints.h"
#include "search_patterns.h"
#include "tessarin/normalize.h"

namespace tessarin {
namespace {

using Line = LinkList::Index;

using internal::SearchPatterns;

// How many entries one thread takes at a time, their rows filled in.
constexpr std::size_t kEntriesPerRange = 1024;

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
  for (const auto& [k, line] : internal::SameSiteHints(site, rows, unexplained, idle, threads)) {
    SetHint(rows[k], Hint::kSameSite, line, loaded_site);
  }
  return rows;
}

ReportRows MakeReport(const LinkList& loaded_site, const LinkList& site, const LinkList& expected,
                      const std::function<void()>& idle, unsigned threads) {
  return ReportMaker(expected, site.Count()).Make(loaded_site, site, idle, threads);
}

}  // namespace tessarin
