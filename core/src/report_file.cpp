// EncodeReport: the rows of the report as a table (table_file.h), in either
// of its forms, the same values column by column.
#include <algorithm>
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "tessarin/classify.h"
#include "tessarin/report.h"
#include "tessarin/table_file.h"

namespace tessarin {
namespace {

// Turns report rows into one string of CSV or JSON Lines. EncodeReport checks the separator, then
// Encode picks one of two column sets, by whether site links were given, and appends each row's
// cells through the table writer. Cells meet their names by position alone, so a change to the
// column order must be made in both name arrays and in ValuesOf or SiteValuesOf together. A
// ReportSiteLinks must be built from the same rows beforehand, since its flags are read by row
// index.
constexpr std::string_view kColumns[] = {
    "expected_line", "entry",   "list", "site_line",      "site_text",
    "site_lines",    "partial", "hint", "hint_site_line", "hint_site_text",
};
constexpr std::size_t kColumnCount = std::size(kColumns);
// The columns with the site links' four after them.
constexpr std::string_view kSiteColumns[] = {
    "expected_line", "entry",      "list",      "site_line",   "site_text",
    "site_lines",    "partial",    "hint",      "hint_site_line", "hint_site_text",
    "site_page",     "site_rel",   "site_anchor", "site_nofollow_only",
};
constexpr std::size_t kSiteColumnCount = std::size(kSiteColumns);

using Value = TableCell;

// Indexes count from 0 and the table's lines from 1, so index 0 is written as 1. kNoLine becomes
// an empty CSV field or a JSON null.
Value LineNumber(LinkList::Index line) {
  return line == ReportRow::kNoLine ? Value(NoNumber{}) : Value(std::int64_t{line} + 1);
}

std::array<Value, kColumnCount> ValuesOf(const ReportRow& row) {
  // The text cells are views, not copies: the text of `row` must last until they are appended.
  return {
      LineNumber(row.expected_line),
      std::u16string_view(row.entry),
      std::string_view(row.white ? "white" : "black"),
      LineNumber(row.site_line),
      std::u16string_view(row.site_text),
      std::int64_t{row.site_lines},
      row.partial,
      HintName(row.hint),
      LineNumber(row.hint_site_line),
      std::u16string_view(row.hint_site_text),
  };
}

// Returns room enough for the bytes of `rows` in most cases: reserving it
// spares the copies of a growing string.
std::size_t RoomFor(const ReportRows& rows) {
  std::size_t units = 0;
  for (const ReportRow& row : rows) {
    units += row.entry.size() + row.site_text.size() + row.hint_site_text.size();
  }
  // One UTF-16 unit takes at most 3 bytes of UTF-8, though escapes can take more. 10 rows with 500
  // units reserve 256 + 1920 + 1500 = 3676 bytes.
  return 256 + rows.size() * 192 + units * 3;
}

// The values of `row` with those of the site links after them.
std::array<Value, kSiteColumnCount> SiteValuesOf(const ReportRow& row,
                                                 const ReportSiteLinks& site_links,
                                                 bool nofollow_only) {
  // Cells not assigned below keep TableCell's default value: all four link cells of a black row,
  // and the first three of a white row without FirstCells.
  std::array<Value, kSiteColumnCount> values;
  std::ranges::copy(ValuesOf(row), values.begin());
  if (const std::optional<SiteLinkCells> first =
          row.white ? site_links.links.FirstCells(row.site_line) : std::nullopt) {
    // Utf8Text makes the writer decode and escape the page; a plain string_view would be taken for
    // a word and put into JSON as it is.
    values[kColumnCount] = Utf8Text{first->page};
    values[kColumnCount + 1] = first->rel;
    values[kColumnCount + 2] = first->anchor;
  }
  if (row.white) values[kColumnCount + 3] = nofollow_only;
  return values;
}

std::string Encode(const ReportRows& rows, ReportFormat format, char separator,
                   const ReportSiteLinks* site_links) {
  std::string out = site_links ? TableStart(format, kSiteColumns, separator)
                               : TableStart(format, kColumns, separator);
  out.reserve(RoomFor(rows));
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const ReportRow& row = rows[r];
    if (site_links) {
      AppendTableRow(out, format, kSiteColumns,
                     SiteValuesOf(row, *site_links, site_links->nofollow_only[r]), separator);
    } else {
      AppendTableRow(out, format, kColumns, ValuesOf(row), separator);
    }
  }
  return out;
}

}  // namespace

// Gathers the site lines that `links` counts as followed, searches them for the entries of the
// white rows, and flags each white row whose entry is not found there.
ReportSiteLinks::ReportSiteLinks(const SiteLinesSeen& site_links, const LinkList& site,
                                 const ReportRows& rows)
    : links(site_links), nofollow_only(rows.size(), false) {
  LinkList followed;
  for (LinkList::Index i = 0; i < site.Count(); ++i) {
    if (links.Followed(i)) followed.Add(site.View(i));
  }
  LinkList entries;
  // A black row adds an empty entry to keep found[r] in step with rows[r]; the result for it is
  // masked by the `white` test below.
  for (const ReportRow& row : rows) entries.Add(row.white ? std::u16string_view(row.entry) : u"");
  const std::vector<bool> found = FindExpected(followed, entries);
  for (std::size_t r = 0; r < rows.size(); ++r) nofollow_only[r] = rows[r].white && !found[r];
}

std::string EncodeReport(const ReportRows& rows, ReportFormat format, char csv_separator,
                         const ReportSiteLinks* site_links) {
  // Checked before anything is encoded, and for CSV only: JSON Lines makes no use of the
  // separator, so any value passes there.
  if (format == ReportFormat::kCsv && !IsCsvSeparator(csv_separator)) {
    throw std::invalid_argument("no CSV field separator: " + std::string(1, csv_separator));
  }
  return Encode(rows, format, csv_separator, site_links);
}

}  // namespace tessarin
