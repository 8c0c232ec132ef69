// EncodeReport: the CSV and JSON Lines forms of the report. Both write the
// same values, column by column, each in its own notation.
#include <array>
#include <cstdint>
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

void AppendCsvText(std::string& out, std::u16string_view text) {
  const auto append = [&](std::u16string_view piece) {
    AppendUtf8(out, piece, [&](char16_t) { out += kReplacementCharacter; });
  };
  if (text.find_first_of(u"\",\r\n") == std::u16string_view::npos) {
    append(text);
    return;
  }
  out += '"';
  for (std::size_t at; (at = text.find(u'"')) != std::u16string_view::npos;
       text.remove_prefix(at + 1)) {
    append(text.substr(0, at));
    out += "\"\"";
  }
  append(text);
  out += '"';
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
    AppendUtf8(out, text.substr(done, upto - done), [&](char16_t unit) { AppendHex4(out, unit); });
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

// Appends `value` in the notation of CSV (`json` false) or JSON.
void AppendValue(std::string& out, const Value& value, bool json) {
  struct Writer {
    std::string& out;
    bool json;
    void operator()(NoNumber) const { out += json ? "null" : ""; }
    void operator()(LinkList::Index number) const { out += std::to_string(number); }
    void operator()(std::u16string_view text) const {
      json ? AppendJsonString(out, text) : AppendCsvText(out, text);
    }
    void operator()(std::string_view word) const {
      if (json) out += '"';
      out += word;  // plain ASCII letters and "-": nothing to escape or quote
      if (json) out += '"';
    }
    void operator()(bool truth) const {
      out += json ? (truth ? "true" : "false") : (truth ? "yes" : "no");
    }
  };
  std::visit(Writer{out, json}, value);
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

std::string EncodeCsv(const ReportRows& rows) {
  std::string out = "\xEF\xBB\xBF";
  out.reserve(RoomFor(rows));
  for (std::size_t k = 0; k < kColumnCount; ++k) {
    if (k != 0) out += ',';
    out += kColumns[k];
  }
  out += "\r\n";
  for (const ReportRow& row : rows) {
    const std::array<Value, kColumnCount> values = ValuesOf(row);
    for (std::size_t k = 0; k < kColumnCount; ++k) {
      if (k != 0) out += ',';
      AppendValue(out, values[k], false);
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
      AppendValue(out, values[k], true);
    }
    out += "}\n";
  }
  return out;
}

}  // namespace

std::string EncodeReport(const ReportRows& rows, ReportFormat format) {
  return format == ReportFormat::kCsv ? EncodeCsv(rows) : EncodeJsonLines(rows);
}

}  // namespace tessarin
