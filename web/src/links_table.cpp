// SiteLinks::FromLinksTable: the links table of tessarin-collect --links read
// back, in either of its forms (table_file.h writes them).
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessarin/messages.h"
#include "tessarin/web/site_links.h"
#include "text_services.h"
#include "utf16.h"

namespace tessarin::web {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The columns the table is read for, in the order it is saved in.
enum Column : std::size_t { kPage, kLink, kSiteLine, kRel, kAnchor, kNofollow, kColumnCount };
constexpr const auto& kColumnNames = kLinksTableColumns;
static_assert(kColumnNames.size() == kColumnCount);

// One cell: its UTF-8 text, or nothing for an empty number (CSV) or null.
using Cell = std::optional<std::string>;
// One row: its cells by Column, and the line of the file it starts on.
struct Row {
  std::array<Cell, kColumnCount> cells;
  std::size_t line = 0;
};

// The error of line `line` for `reason`.
[[noreturn]] void Fail(std::size_t line, const std::string& reason) {
  throw LinksTableError(Text(Message::kLinksTableLine, {std::to_string(line), reason}));
}

std::u16string Utf16(std::string_view bytes) {
  const TextBuffer text = internal::DecodeUtf8(bytes);
  return std::u16string(text.begin(), text.end());
}

// ---- CSV ----

// Splits the CSV record that starts at `at` into its fields, moving `at`
// past its CR LF (or LF); `line` counts the lines passed.
std::vector<std::string> CsvRecord(std::string_view bytes, std::size_t& at, std::size_t& line) {
  std::vector<std::string> fields(1);
  const std::size_t first_line = line;
  bool quoted = false;
  while (at < bytes.size()) {
    const char c = bytes[at++];
    if (quoted) {
      if (c == '"' && at < bytes.size() && bytes[at] == '"') {
        fields.back() += '"';
        ++at;
      } else if (c == '"') {
        quoted = false;
      } else {
        if (c == '\n') ++line;
        fields.back() += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      fields.emplace_back();
    } else if (c == '\n' || (c == '\r' && at < bytes.size() && bytes[at] == '\n')) {
      if (c == '\r') ++at;
      ++line;
      return fields;
    } else {
      fields.back() += c;
    }
  }
  if (quoted) Fail(first_line, Text(Message::kLinksTableOpenQuote));
  ++line;
  return fields;
}

// Whether the writer put an apostrophe before `text`, which begins as a
// formula does.
bool HasAddedApostrophe(std::string_view text) {
  return text.size() > 1 && text[0] == '\'' &&
         std::string_view("=+-@\t\r").find(text[1]) != std::string_view::npos;
}

std::vector<Row> CsvRows(std::string_view bytes) {
  std::size_t at = 0, line = 1;
  const std::vector<std::string> header = CsvRecord(bytes, at, line);
  std::array<std::size_t, kColumnCount> place{};
  for (std::size_t c = 0; c < kColumnCount; ++c) {
    std::size_t k = 0;
    while (k < header.size() && header[k] != kColumnNames[c]) ++k;
    if (k == header.size()) Fail(1, Text(Message::kLinksTableNoColumn, {kColumnNames[c]}));
    place[c] = k;
  }
  std::vector<Row> rows;
  while (at < bytes.size()) {
    const std::size_t row_line = line;
    std::vector<std::string> fields = CsvRecord(bytes, at, line);
    if (fields.size() != header.size()) {
      Fail(row_line, Text(Message::kLinksTableFields,
                          {std::to_string(fields.size()), std::to_string(header.size())}));
    }
    Row row;
    row.line = row_line;
    for (std::size_t c = 0; c < kColumnCount; ++c) {
      std::string& field = fields[place[c]];
      if (c == kSiteLine && field.empty()) continue;  // no number
      if (c != kSiteLine && c != kNofollow && HasAddedApostrophe(field)) field.erase(0, 1);
      row.cells[c] = std::move(field);
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

// ---- JSON Lines ----

// Reads one JSON object of scalar values, as table_file.h writes them.
class JsonObject {
 public:
  JsonObject(std::string_view text, std::size_t line) : text_(text), line_(line) {}

  Row Read() {
    Row row;
    row.line = line_;
    Expect('{');
    if (!Take('}')) {
      do {
        const std::string key = String();
        Expect(':');
        Cell value = Value();
        for (std::size_t c = 0; c < kColumnCount; ++c) {
          if (key == kColumnNames[c]) row.cells[c] = std::move(value);
        }
      } while (Take(','));
      Expect('}');
    }
    SkipSpace();
    if (at_ != text_.size()) Bad();
    return row;
  }

 private:
  [[noreturn]] void Bad() const { Fail(line_, Text(Message::kLinksTableNotJson)); }

  void SkipSpace() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\r'))
      ++at_;
  }
  bool Take(char c) {
    SkipSpace();
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  void Expect(char c) {
    if (!Take(c)) Bad();
  }

  // A string, a number or true and false (as their text), or null.
  Cell Value() {
    SkipSpace();
    if (at_ < text_.size() && text_[at_] == '"') return String();
    const std::size_t start = at_;
    while (at_ < text_.size() && std::string_view("-+.0123456789eEtrufalsn").find(text_[at_]) !=
                                     std::string_view::npos) {
      ++at_;
    }
    const std::string_view word = text_.substr(start, at_ - start);
    if (word == "null") return std::nullopt;
    if (word.empty() || word == "nul") Bad();
    return std::string(word);
  }

  unsigned Hex4() {
    if (text_.size() - at_ < 4) Bad();
    unsigned unit = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text_[at_++];
      const int digit = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
      if (digit < 0) Bad();
      unit = unit * 16 + static_cast<unsigned>(digit);
    }
    return unit;
  }

  std::string String() {
    Expect('"');
    std::string out;
    while (true) {
      if (at_ >= text_.size()) Bad();
      const char c = text_[at_++];
      if (c == '"') return out;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (at_ >= text_.size()) Bad();
      const char escaped = text_[at_++];
      const std::string_view from = "\"\\/bfnrt", to = "\"\\/\b\f\n\r\t";
      if (const std::size_t k = from.find(escaped); k != std::string_view::npos) {
        out += to[k];
        continue;
      }
      if (escaped != 'u') Bad();
      char32_t c32 = Hex4();
      if (internal::IsLeadSurrogate(c32) && text_.substr(at_, 2) == "\\u") {
        const std::size_t back = at_;
        at_ += 2;
        const char32_t trail = Hex4();
        if (internal::IsTrailSurrogate(trail)) {
          c32 = internal::FromSurrogates(c32, trail);
        } else {
          at_ = back;
        }
      }
      internal::AppendUtf8(out, internal::IsSurrogate(c32) ? U'\uFFFD' : c32);
    }
  }

  std::string_view text_;
  std::size_t line_;
  std::size_t at_ = 0;
};

std::vector<Row> JsonRows(std::string_view bytes) {
  std::vector<Row> rows;
  std::size_t line = 0;
  while (!bytes.empty()) {
    ++line;
    const std::size_t end = bytes.find('\n');
    const std::string_view text = bytes.substr(0, end);
    bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
    if (text.find_first_not_of(" \t\r") == std::string_view::npos) continue;
    rows.push_back(JsonObject(text, line).Read());
  }
  for (std::size_t c = 0; c < kColumnCount; ++c) {
    if (c == kSiteLine) continue;  // null where a link is in no line
    for (const Row& row : rows) {
      if (!row.cells[c]) Fail(row.line, Text(Message::kLinksTableNoColumn, {kColumnNames[c]}));
    }
  }
  return rows;
}

// Returns `text` as a line number from 1, or nothing when it is none.
std::optional<LinkList::Index> LineNumber(std::string_view text) {
  LinkList::Index number = 0;
  if (text.empty() || text.size() > 15) return std::nullopt;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + (c - '0');
  }
  if (number < 1) return std::nullopt;
  return number;
}

}  // namespace

SiteLinks SiteLinks::FromLinksTable(std::string_view bytes, const LinkList& site) {
  const bool bom = bytes.starts_with(kByteOrderMark);
  if (bom) bytes.remove_prefix(kByteOrderMark.size());
  // An empty file is the JSON Lines form of a table without rows (the CSV
  // form always has its header).
  const bool json = bytes.empty() ? !bom : bytes.front() == '{';
  const std::vector<Row> rows = json ? JsonRows(bytes) : CsvRows(bytes);

  SiteLinks seen;
  seen.first_.resize(static_cast<std::size_t>(site.Count()));
  seen.followed_.resize(static_cast<std::size_t>(site.Count()));
  for (const Row& row_read : rows) {
    const auto& row = row_read.cells;
    const std::size_t line = row_read.line;
    if (!row[kSiteLine]) continue;
    const std::optional<LinkList::Index> number = LineNumber(*row[kSiteLine]);
    if (!number) Fail(line, Text(Message::kLinksTableBadValue, {"site_line"}));
    if (*number > site.Count()) {
      Fail(line, Text(Message::kLinksTableLineBeyond,
                      {*row[kSiteLine], std::to_string(site.Count())}));
    }
    if (Utf16(*row[kLink]) != site.WholeView(*number - 1)) {
      Fail(line, Text(Message::kLinksTableOtherLink, {*row[kSiteLine]}));
    }
    const std::string& nofollow = *row[kNofollow];
    const bool is_nofollow = nofollow == "yes" || nofollow == "true";
    if (!is_nofollow && nofollow != "no" && nofollow != "false") {
      Fail(line, Text(Message::kLinksTableBadValue, {"nofollow"}));
    }
    seen.Add(*number - 1, {*row[kPage], Utf16(*row[kRel]), Utf16(*row[kAnchor]), is_nofollow});
  }
  return seen;
}

}  // namespace tessarin::web
