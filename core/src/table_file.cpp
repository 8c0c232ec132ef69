// The table writer: the CSV and JSON Lines forms of a table, each value
// in its own notation.
#include "tessarin/table_file.h"

#include <algorithm>
#include <string>
#include <variant>

#include "utf16.h"

namespace tessarin {
namespace {

// Appends `text` as UTF-8, each lone surrogate as `lone(unit)` appends it.
// Runs of ASCII, most of a report's text, are appended whole.
template <class Lone>
void AppendUtf8(std::string& out, std::u16string_view text, Lone&& lone) {
  for (std::size_t i = 0; i < text.size();) {
    std::size_t ascii = i;
    while (ascii < text.size() && text[ascii] < 0x80) ++ascii;
    if (ascii > i) {
      const std::size_t at = out.size();
      out.resize(at + (ascii - i));
      std::transform(text.begin() + static_cast<std::ptrdiff_t>(i),
                     text.begin() + static_cast<std::ptrdiff_t>(ascii),
                     out.begin() + static_cast<std::ptrdiff_t>(at),
                     [](char16_t unit) { return static_cast<char>(unit); });
      i = ascii;
      continue;
    }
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
  const auto quoted = [separator](char16_t unit) {
    return unit == u'"' || unit == static_cast<char16_t>(separator) || unit == u'\r' ||
           unit == u'\n';
  };
  if (std::none_of(text.begin(), text.end(), quoted)) {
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

// Returns `text` in UTF-16, each malformed sequence as U+FFFD.
std::u16string FromUtf8(std::string_view bytes) {
  std::u16string text;
  text.reserve(bytes.size());
  internal::AppendDecodedUtf8(text, bytes);
  return text;
}

// Appends `value` in the notation of JSON.
void AppendJsonValue(std::string& out, const TableCell& value) {
  struct Writer {
    std::string& out;
    void operator()(NoNumber) const { out += "null"; }
    void operator()(std::int64_t number) const { out += std::to_string(number); }
    void operator()(std::u16string_view text) const { AppendJsonString(out, text); }
    void operator()(Utf8Text text) const { AppendJsonString(out, FromUtf8(text.bytes)); }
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
void AppendCsvValue(std::string& out, const TableCell& value, char separator) {
  struct Writer {
    std::string& out;
    char separator;
    void operator()(NoNumber) const {}
    void operator()(std::int64_t number) const {
      AppendCsvWord(out, std::to_string(number), separator);
    }
    void operator()(std::u16string_view text) const { AppendCsvText(out, text, separator); }
    void operator()(Utf8Text text) const { AppendCsvText(out, FromUtf8(text.bytes), separator); }
    void operator()(std::string_view word) const { AppendCsvWord(out, word, separator); }
    void operator()(bool truth) const { AppendCsvWord(out, truth ? "yes" : "no", separator); }
  };
  std::visit(Writer{out, separator}, value);
}

}  // namespace

bool IsCsvSeparator(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte != 0 && byte < 0x80 && c != '"' && c != '\r' && c != '\n' && c != '\'';
}

std::string TableStart(TableFormat format, std::span<const std::string_view> columns,
                       char csv_separator) {
  if (format == TableFormat::kJsonLines) return {};
  std::string out = "\xEF\xBB\xBF";
  for (std::size_t k = 0; k < columns.size(); ++k) {
    if (k != 0) out += csv_separator;
    AppendCsvWord(out, columns[k], csv_separator);
  }
  out += "\r\n";
  return out;
}

void AppendTableRow(std::string& out, TableFormat format,
                    std::span<const std::string_view> columns, std::span<const TableCell> cells,
                    char csv_separator) {
  if (format == TableFormat::kJsonLines) {
    for (std::size_t k = 0; k < cells.size(); ++k) {
      out += k == 0 ? "{\"" : ",\"";
      out += columns[k];  // the names need no escaping
      out += "\":";
      AppendJsonValue(out, cells[k]);
    }
    out += "}\n";
    return;
  }
  for (std::size_t k = 0; k < cells.size(); ++k) {
    if (k != 0) out += csv_separator;
    AppendCsvValue(out, cells[k], csv_separator);
  }
  out += "\r\n";
}

}  // namespace tessarin
