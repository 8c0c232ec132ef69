// Tables saved as files, in the report's two forms (ReportFormat, report.h):
// CSV (a byte-order mark, a header row, CR LF, RFC 4180 quoting and the
// apostrophe before a text a spreadsheet would take for a formula) and JSON
// Lines (one object a row, keyed by the column names). The report and the
// collector's tables of links and pages are written through these:
//
//   std::string out = TableStart(ReportFormat::kCsv, kColumns);
//   AppendTableRow(out, ReportFormat::kCsv, kColumns, {TableCell(u"text"),
//   TableCell(true)});
#ifndef TESSARIN_TABLE_FILE_H_
#define TESSARIN_TABLE_FILE_H_

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "tessarin/report.h"

namespace tessarin {

// A number that does not apply: an empty field (CSV) or null (JSON).
struct NoNumber {};

// A text in UTF-8, written as a TableCell's text is; a byte that is no part
// of well-formed UTF-8 reads as U+FFFD.
struct Utf8Text {
  std::string_view bytes;
};

// One cell of a row: no number, a number, a text (UTF-16, a lone surrogate
// written as U+FFFD, or UTF-8), a word of ASCII letters, digits and '-' (written as
// it is), or a truth value ("yes" or "no" in CSV, true or false in JSON).
using TableCell =
    std::variant<NoNumber, std::int64_t, std::u16string_view, Utf8Text, std::string_view, bool>;

// Returns what comes before the rows: for CSV the byte-order mark and the
// header row of `columns`, ended by CR LF; nothing for JSON Lines.
[[nodiscard]] std::string TableStart(ReportFormat format, std::span<const std::string_view> columns,
                                     char csv_separator = ',');

// Appends one row of `cells`, one for each of `columns`, ended by CR LF
// (CSV) or LF (JSON Lines). `csv_separator` must pass IsCsvSeparator.
void AppendTableRow(std::string& out, ReportFormat format,
                    std::span<const std::string_view> columns, std::span<const TableCell> cells,
                    char csv_separator = ',');

}  // namespace tessarin

#endif  // TESSARIN_TABLE_FILE_H_
