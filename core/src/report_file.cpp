// EncodeReport: the CSV and JSON Lines forms of the report. Both write the
// same values, column by column, each in its own notation.
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <variant>

#include "tessarin/report.h"
#include "utf16.h"

namespace tessarin {
namespace {

constexpr std::string_view kColumns[] = {
    "expected_line", "entry",   "list", "site_line",      "site_text",
    "site_lines",    "partial", "hint", "hint_site_line", "hint_site_text",
};
constexpr std::size_t kColumnCount = std::size(kColumns);

struct NoNumber {};
// One value of a row: a number that does not apply, a number, text, a word
// of ASCII, or a truth value.
using Value = std::variant<NoNumber, LinkList::Index, std::u16string_view, std::string_view, bool>;

Value LineNumber(LinkList::Index line) {
  return line == ReportRow::kNoLine ? Value(NoNumber{}) : Value(line + 1);
}

std::array<Value, kColumnCount> ValuesOf(const ReportRow& row) {
  return {
      LineNumber(row.expected_line),
      std::u16string_view(row.entry),
      std::string_view(row.white ? "white" : "black"),
      LineNumber(row.site_line),
      std::u16string_view(row.site_text),
      row.site_lines,
      row.partial,
      HintName(row.hint),
      LineNumber(row.hint_site_line),
      std::u16string_view(row.hint_site_text),
  };
}

// Appends `text` as UTF-8, each lone surrogate as `lone(unit)` appends it.
template <class Lone>
void AppendUtf8(std::string& out, std::u16string_view text, Lone&& lone) {
  for (std::size_t i = 0; i < text.size();) {
    const char32_t c = internal::NextCodePoint(text, i);
    if (internal::IsSurrogate(c)) {
      lone(static_cast<char16_t>(c));
    } else {
      internal::AppendUtf8(out, c);
    }
  }
}

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

// Whether a spreadsheet may take a cell that begins with `unit` for a
// formula, or for something it reads in place of the text.
constexpr bool StartsFormula(char16_t unit) {
  return unit == u'=' || unit == u'+' || unit == u'-' || unit == u'@' || unit == u'\t' ||
         unit == u'\r';
}

// Appends `text` as a CSV field: after an apostrophe when it begins as a
// formula does, in quotes when it holds a quote, `separator`, CR or LF.
void AppendCsvText(std::string& out, std::u16string_view text, char separator) {
  const auto append = [&](std::u16string_view piece) {
    AppendUtf8(out, piece, [&](char16_t) { out += kReplacementCharacter; });
  };
  const std::u16string_view apostrophe = !text.empty() && StartsFormula(text.front()) ? u"'" : u"";
  const char16_t quoted[] = {u'"', static_cast<char16_t>(separator), u'\r', u'\n'};
  if (text.find_first_of(std::u16string_view(quoted, std::size(quoted))) ==
      std::u16string_view::npos) {
    append(apostrophe);
    append(text);
    return;
  }
  out += '"';
  append(apostrophe);
  for (std::size_t at; (at = text.find(u'"')) != std::u16string_view::npos;
       text.remove_prefix(at + 1)) {
    append(text.substr(0, at));
    out += "\"\"";
  }
  append(text);
  out += '"';
}

// Appends `word`, ASCII with no quote, CR or LF, as a CSV field: in quotes
// when it holds `separator`.
void AppendCsvWord(std::string& out, std::string_view word, char separator) {
  const bool quoted = word.find(separator) != std::string_view::npos;
  if (quoted) out += '"';
  out += word;
  if (quoted) out += '"';
}

void AppendHex4(std::string& out, unsigned unit) {
  static constexpr char kDigits[] = "0123456789abcdef";
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kDigits[(unit >> shift) & 0xF];
}

void AppendJsonString(std::string& out, std::u16string_view text) {
  out += '"';
  std::size_t done = 0;
  const auto flush = [&](std::size_t upto) {
    AppendUtf8(out, text.substr(done, upto - done),
               [&](char16_t) { out += kReplacementCharacter; });
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (unit >= 0x20 && unit != u'"' && unit != u'\\') continue;
    flush(i);
    done = i + 1;
    switch (unit) {
      case u'"':
        out += "\\\"";
        break;
      case u'\\':
        out += "\\\\";
        break;
      case u'\b':
        out += "\\b";
        break;
      case u'\f':
        out += "\\f";
        break;
      case u'\n':
        out += "\\n";
        break;
      case u'\r':
        out += "\\r";
        break;
      case u'\t':
        out += "\\t";
        break;
      default:
        AppendHex4(out, unit);
    }
  }
  flush(text.size());
  out += '"';
}

// Appends `value` in the notation of JSON.
void AppendJsonValue(std::string& out, const Value& value) {
  struct Writer {
    std::string& out;
    void operator()(NoNumber) const { out += "null"; }
    void operator()(LinkList::Index number) const { out += std::to_string(number); }
    void operator()(std::u16string_view text) const { AppendJsonString(out, text); }
    void operator()(std::string_view word) const {
      out += '"';
      out += word;  // plain ASCII letters and "-": nothing to escape
      out += '"';
    }
    void operator()(bool truth) const { out += truth ? "true" : "false"; }
  };
  std::visit(Writer{out}, value);
}

// Appends `value` as a CSV field between fields separated by `separator`.
// Numbers and words begin with no character that starts a formula.
void AppendCsvValue(std::string& out, const Value& value, char separator) {
  struct Writer {
    std::string& out;
    char separator;
    void operator()(NoNumber) const {}
    void operator()(LinkList::Index number) const {
      AppendCsvWord(out, std::to_string(number), separator);
    }
    void operator()(std::u16string_view text) const { AppendCsvText(out, text, separator); }
    void operator()(std::string_view word) const { AppendCsvWord(out, word, separator); }
    void operator()(bool truth) const { AppendCsvWord(out, truth ? "yes" : "no", separator); }
  };
  std::visit(Writer{out, separator}, value);
}

// Returns room enough for the bytes of `rows` in most cases: reserving it
// spares the copies of a growing string.
std::size_t RoomFor(const ReportRows& rows) {
  std::size_t units = 0;
  for (const ReportRow& row : rows) {
    units += row.entry.size() + row.site_text.size() + row.hint_site_text.size();
  }
  return 256 + rows.size() * 192 + units * 3;
}

std::string EncodeCsv(const ReportRows& rows, char separator) {
  std::string out = "\xEF\xBB\xBF";
  out.reserve(RoomFor(rows));
  for (std::size_t k = 0; k < kColumnCount; ++k) {
    if (k != 0) out += separator;
    AppendCsvWord(out, kColumns[k], separator);
  }
  out += "\r\n";
  for (const ReportRow& row : rows) {
    const std::array<Value, kColumnCount> values = ValuesOf(row);
    for (std::size_t k = 0; k < kColumnCount; ++k) {
      if (k != 0) out += separator;
      AppendCsvValue(out, values[k], separator);
    }
    out += "\r\n";
  }
  return out;
}

std::string EncodeJsonLines(const ReportRows& rows) {
  std::string out;
  out.reserve(RoomFor(rows));
  for (const ReportRow& row : rows) {
    const std::array<Value, kColumnCount> values = ValuesOf(row);
    for (std::size_t k = 0; k < kColumnCount; ++k) {
      out += k == 0 ? "{\"" : ",\"";
      out += kColumns[k];  // the names need no escaping
      out += "\":";
      AppendJsonValue(out, values[k]);
    }
    out += "}\n";
  }
  return out;
}

}  // namespace

bool IsCsvSeparator(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte != 0 && byte < 0x80 && c != '"' && c != '\r' && c != '\n' && c != '\'';
}

std::string EncodeReport(const ReportRows& rows, ReportFormat format, char csv_separator) {
  if (format == ReportFormat::kJsonLines) return EncodeJsonLines(rows);
  if (!IsCsvSeparator(csv_separator)) {
    throw std::invalid_argument("no CSV field separator: " + std::string(1, csv_separator));
  }
  return EncodeCsv(rows, csv_separator);
}

}  // namespace tessarin
