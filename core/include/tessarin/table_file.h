// Tables saved as files, in two forms (TableFormat): CSV (a byte-order
// mark, a header row, CR LF, RFC 4180 quoting and the apostrophe before a
// text a spreadsheet would take for a formula) and JSON Lines (one object a
// row, keyed by the column names). The report (report.h) and the
// collector's tables of links and pages are written through these:
//
//   std::string out = TableStart(TableFormat::kCsv, kColumns);
//   AppendTableRow(out, TableFormat::kCsv, kColumns,
//                  {TableCell(u"text"), TableCell(true)});
#ifndef TESSARIN_TABLE_FILE_H_
#define TESSARIN_TABLE_FILE_H_

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace tessarin {

// The forms of a table file.
enum class TableFormat {
  // UTF-8 with its byte-order mark; a header row of the column names, then one
  // row per row of the table, each ended by CR LF; fields separated by a comma
  // or another separator (see IsCsvSeparator) and quoted as RFC 4180 quotes
  // them (a field holding '"', the separator, CR or LF is put in quotes, its
  // quotes doubled). A text that begins with '=', '+', '-', '@', a tab or a
  // CR, which a spreadsheet may take for a formula, is written after an
  // apostrophe (which spreadsheets show the text without), before it is
  // quoted.
  kCsv,
  // UTF-8, one JSON object per row, each ended by LF, with the column names
  // as keys: numbers as numbers (null where there is none), truth values as
  // true or false, strings escaped as JSON escapes them, exactly as they
  // are (no apostrophe).
  kJsonLines,
};

// Returns whether `c` can separate the fields of a CSV table: an ASCII
// character other than NUL, '"', CR, LF and the apostrophe.
[[nodiscard]] bool IsCsvSeparator(char c);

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
[[nodiscard]] std::string TableStart(TableFormat format, std::span<const std::string_view> columns,
                                     char csv_separator = ',');

// Appends one row of `cells`, one for each of `columns`, ended by CR LF
// (CSV) or LF (JSON Lines). `csv_separator` must pass IsCsvSeparator.
void AppendTableRow(std::string& out, TableFormat format,
                    std::span<const std::string_view> columns, std::span<const TableCell> cells,
                    char csv_separator = ',');

}  // namespace tessarin

#endif  // TESSARIN_TABLE_FILE_H_
