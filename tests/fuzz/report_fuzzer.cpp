// MakeReport against the plain reference (report_reference.h) on small lists,
// normalised as a run normalises them: every row must agree in every field.
// Both forms of the report file are then made from the rows: the CSV, with
// a comma and with other separators (some of which occur in the numbers and
// words), must begin with the UTF-8 byte-order mark and read back, by RFC
// 4180, as the header and one record per row holding that row's values
// (text in UTF-8, a lone surrogate as U+FFFD, after an apostrophe where it
// begins with "=", "+", "-", "@", a tab or a CR); the JSON Lines form must
// read back, line by line, as objects with the columns as keys in their
// order and the row's values, its texts exactly (a lone surrogate as
// U+FFFD).
//
// Input: the site text, a 0xFF byte, the expected text; each list ends at
// kMaxLines lines, and the bytes after that up to its 0xFF are skipped. Each
// byte below 0xEF is a token: a letter, a label or a name in both its Unicode
// and punycode forms, public suffixes, "www.", white space, a scheme, a line
// break, the characters that end a host name and those CSV quotes. Tokens are
// few and short, so that entries often occur inside site lines, whole or
// within a longer name, and so that every hint comes up. 0xEF and the two
// bytes after it are one code unit of any value but U+0000 (which ends the
// text of a list file, so no list holds one). In an input that begins with a
// byte from 0xF0 to 0xFE (one in sixteen), the first such byte in each list
// stands for a run of about 4096 letters, to cross the cap on reading a
// line; elsewhere those bytes are tokens too. The lists are LinkLists made
// from the text as it stands: only CR LF separates lines, so a lone CR or LF
// stays in a line and reaches the CSV's quoting.
#include <unicode/unistr.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_input.h"
#include "report_reference.h"
#include "tessarin/link_list.h"
#include "tessarin/normalize.h"
#include "tessarin/report.h"

namespace tessarin::fuzz {
namespace {

// Enough lines for entries to meet many site lines, few enough that the
// reference, which tries every entry on every line, stays quick.
constexpr int kMaxLines = 64;

// The tokens, by what they are for; CR LF three times over, so that lines
// stay short.
constexpr std::u16string_view kTokens[] = {
    // Line breaks, and the lone CR and LF that only end a line in a file.
    u"\r\n", u"\r\n", u"\r\n", u"\r", u"\n",
    // Letters, digits and labels; upper case, which normalising lowers.
    u"a", u"b", u"ab", u"A", u"1", u"co", u"uk", u"ж",
    // Characters that continue a host name and characters that end it.
    u"-", u"_", u".", u".", u":", u"/", u";", u"\\",
    // The same name in Unicode and in punycode, and public suffixes.
    u"пример", u"ПРИМЕР", u"рф", u"xn--e1afmkfd", u"xn--p1ai", u"xn--", u"XN--",
    u".co.uk", u".рф", u".com",
    // What the www and space hints look for, and the schemes removed.
    u"www.", u" ", u"\t", u"\u00A0", u"\u3000", u"http://", u"https://",
    // What the CSV quotes.
    u"\"", u",",
    // A letter outside the Basic Multilingual Plane, and a lone surrogate.
    u"\U0001D400", u"\xD835",
};

constexpr std::uint8_t kEnd = 0xFF;
constexpr std::uint8_t kAnyUnit = 0xEF;
constexpr std::uint8_t kLongRun = 0xF0;

std::u16string TakeText(FuzzInput& input, bool long_run) {
  std::u16string text;
  int lines = 0;
  while (!input.empty()) {
    const std::uint8_t byte = input.Byte();
    if (byte == kEnd) break;
    if (lines == kMaxLines) continue;
    if (byte == kAnyUnit) {
      const char16_t unit = input.Unit();
      text += unit == u'\0' ? u'a' : unit;
    } else if (byte >= kLongRun && long_run) {
      long_run = false;
      text.append(LinkList::kMaxLineRead - 8 + (byte - kLongRun), u'a');
    } else {
      text += kTokens[byte % std::size(kTokens)];
    }
    if (text.ends_with(u"\r\n")) ++lines;
  }
  return text;
}

std::string Describe(const ReportRow& row) {
  using testing::Utf8Of;
  return std::to_string(row.expected_line) + " '" + Utf8Of(row.entry) +
         (row.white ? "' white " : "' black ") + std::to_string(row.site_line) + " '" +
         Utf8Of(row.site_text) + "' " + std::to_string(row.site_lines) +
         (row.partial ? " partial " : " whole ") + std::string(HintName(row.hint)) + " " +
         std::to_string(row.hint_site_line) + " '" + Utf8Of(row.hint_site_text) + "'";
}

// `utf8` as UTF-16, each ill-formed sequence as U+FFFD, as ICU reads it;
// `*well_formed`, when given, says whether there was none.
std::u16string Utf8ToText(std::string_view utf8, bool* well_formed = nullptr) {
  std::u16string text(utf8.size(), u'\0');  // no byte gives more than one unit
  std::int32_t length = 0;
  std::int32_t replaced = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8WithSub(text.data(), static_cast<std::int32_t>(text.size()), &length, utf8.data(),
                       static_cast<std::int32_t>(utf8.size()), 0xFFFD, &replaced, &status);
  FUZZ_CHECK(U_SUCCESS(status));
  text.resize(static_cast<std::size_t>(length));
  if (well_formed != nullptr) *well_formed = replaced == 0;
  return text;
}

// Whether `text` is the ASCII `word`.
bool IsAscii(std::u16string_view text, std::string_view word) {
  return std::equal(text.begin(), text.end(), word.begin(), word.end(),
                    [](char16_t unit, char c) { return unit == static_cast<unsigned char>(c); });
}

// Reads a CSV file field by field, as RFC 4180 reads it with `separator` in
// place of the comma: a field in quotes holds anything, its quotes doubled;
// a field without holds no quote, separator, CR or LF; each record ends with
// CR LF.
class CsvReader {
 public:
  CsvReader(std::string_view csv, char separator) : rest_(csv), separator_(separator) {}

  [[nodiscard]] bool done() const { return rest_.empty(); }

  // Reads the next field into `field`, and whether it ends its record into
  // `last`; returns false where the bytes break the rules.
  bool Next(std::string& field, bool& last) {
    field.clear();
    if (rest_.starts_with('"')) {
      rest_.remove_prefix(1);
      for (;;) {
        const std::size_t quote = rest_.find('"');
        if (quote == rest_.npos) return false;
        field += rest_.substr(0, quote);
        rest_.remove_prefix(quote + 1);
        if (!rest_.starts_with('"')) break;
        field += '"';
        rest_.remove_prefix(1);
      }
    } else {
      std::size_t end = 0;
      while (end < rest_.size() && rest_[end] != '"' && rest_[end] != separator_ &&
             rest_[end] != '\r' && rest_[end] != '\n') {
        ++end;
      }
      if (end == rest_.size()) return false;  // every record ends with CR LF
      field = rest_.substr(0, end);
      rest_.remove_prefix(end);
    }
    last = rest_.starts_with("\r\n");
    if (!last && !rest_.starts_with(separator_)) return false;
    rest_.remove_prefix(last ? 2 : 1);
    return true;
  }

 private:
  std::string_view rest_;
  char separator_;
};

// `text` with each lone surrogate as U+FFFD, as both forms write it.
std::u16string WithoutLoneSurrogates(std::u16string_view text) {
  std::u16string clean;
  const auto size = static_cast<std::int32_t>(text.size());
  for (std::int32_t i = 0; i < size;) {
    UChar32 c;
    U16_NEXT(text.data(), i, size, c);
    if (U_IS_SURROGATE(c)) c = 0xFFFD;
    if (U_IS_BMP(c)) {
      clean += static_cast<char16_t>(c);
    } else {
      clean += static_cast<char16_t>(U16_LEAD(c));
      clean += static_cast<char16_t>(U16_TRAIL(c));
    }
  }
  return clean;
}

std::string LineNumber(LinkList::Index line) {
  return line == ReportRow::kNoLine ? std::string() : std::to_string(line + 1);
}

// `text` as a CSV cell holds it, once read out of any quotes: in UTF-8 (which
// ICU writes well-formed), each lone surrogate as U+FFFD, after an
// apostrophe where it begins with what a spreadsheet takes for a formula.
std::string CsvText(std::u16string_view text) {
  const bool formula = !text.empty() && std::u16string_view(u"=+-@\t\r").find(text[0]) !=
                                            std::u16string_view::npos;
  std::string cell(formula ? "'" : "");
  cell += testing::Utf8Of(WithoutLoneSurrogates(text));
  return cell;
}

constexpr std::string_view kColumns[] = {
    "expected_line", "entry",   "list", "site_line",      "site_text",
    "site_lines",    "partial", "hint", "hint_site_line", "hint_site_text"};

// The header's cells and those of the record of each row, whatever the
// separator: made once for the CSVs of every separator.
using CsvRecord = std::array<std::string, std::size(kColumns)>;
std::vector<CsvRecord> CsvRecords(const ReportRows& rows) {
  std::vector<CsvRecord> records(1);
  std::copy(std::begin(kColumns), std::end(kColumns), records[0].begin());
  for (const ReportRow& row : rows) {
    records.push_back({LineNumber(row.expected_line), CsvText(row.entry),
                       row.white ? "white" : "black", LineNumber(row.site_line),
                       CsvText(row.site_text), std::to_string(row.site_lines),
                       row.partial ? "yes" : "no", std::string(HintName(row.hint)),
                       LineNumber(row.hint_site_line), CsvText(row.hint_site_text)});
  }
  return records;
}

// Reads the CSV of `rows` made with `separator` back and compares it with
// their `records`.
void CheckCsv(const ReportRows& rows, const std::vector<CsvRecord>& records, char separator) {
  constexpr std::string_view kMark = "\xEF\xBB\xBF";
  const std::string csv = EncodeReport(rows, ReportFormat::kCsv, separator);
  FUZZ_CHECK(csv.starts_with(kMark));
  CsvReader reader(std::string_view(csv).substr(kMark.size()), separator);
  std::string field;
  bool last = false;
  // The header, then a record for each row, of one field for each column.
  for (const CsvRecord& record : records) {
    for (std::size_t column = 0; column < record.size(); ++column) {
      FUZZ_CHECK(reader.Next(field, last));
      FUZZ_CHECK(last == (column + 1 == record.size()));
      FUZZ_CHECK(field == record[column]);
    }
  }
  FUZZ_CHECK(reader.done());
}

// Reads one JSON object of the report's shape (values that are numbers,
// null, true, false or strings), as JSON reads it: strings decoded to UTF-16
// from their UTF-8 and their escapes.
class JsonReader {
 public:
  explicit JsonReader(std::string_view line) : rest_(line) {}

  // A value as read: `text` for a string, `word` for anything else.
  struct Value {
    bool string = false;
    std::u16string text;
    std::string word;
  };

  // Reads `"key":` (after "{" or ",") and the value after it.
  bool Member(std::string_view key, bool first, Value& value) {
    if (!Take(first ? "{" : ",")) return false;
    Value name;
    if (!String(name) || !IsAscii(name.text, key) || !Take(":")) return false;
    if (rest_.starts_with('"')) return String(value);
    const std::size_t end = rest_.find_first_of(",}");
    if (end == rest_.npos || end == 0) return false;
    value = Value{false, {}, std::string(rest_.substr(0, end))};
    rest_.remove_prefix(end);
    return true;
  }

  [[nodiscard]] bool End() { return Take("}") && rest_.empty(); }

 private:
  bool Take(std::string_view token) {
    if (!rest_.starts_with(token)) return false;
    rest_.remove_prefix(token.size());
    return true;
  }

  bool Hex4(char16_t& unit) {
    if (rest_.size() < 4) return false;
    unsigned value = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = rest_[k];
      const int digit = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
      if (digit < 0) return false;
      value = value * 16 + static_cast<unsigned>(digit);
    }
    rest_.remove_prefix(4);
    unit = static_cast<char16_t>(value);
    return true;
  }

  bool String(Value& value) {
    value = Value{true, {}, {}};
    if (!Take("\"")) return false;
    std::string utf8;
    for (;;) {
      // The bytes up to the next quote or backslash, in one piece.
      const std::size_t plain = std::min(rest_.find_first_of("\"\\"), rest_.size());
      if (std::any_of(rest_.begin(), rest_.begin() + static_cast<std::ptrdiff_t>(plain),
                      [](char c) { return static_cast<unsigned char>(c) < 0x20; })) {
        return false;
      }
      utf8 += rest_.substr(0, plain);
      rest_.remove_prefix(plain);
      if (rest_.empty()) return false;
      const char c = rest_.front();
      rest_.remove_prefix(1);
      if (c == '"') break;
      value.text += Utf8ToText(utf8);
      utf8.clear();
      if (rest_.empty()) return false;
      const char escape = rest_.front();
      rest_.remove_prefix(1);
      static constexpr std::string_view kEscapes = "\"\\/bfnrt";
      static constexpr std::u16string_view kMeanings = u"\"\\/\b\f\n\r\t";
      if (const std::size_t k = kEscapes.find(escape); k != kEscapes.npos) {
        value.text += kMeanings[k];
      } else if (char16_t unit; escape == 'u' && Hex4(unit)) {
        value.text += unit;
      } else {
        return false;
      }
    }
    bool well_formed = false;
    value.text += Utf8ToText(utf8, &well_formed);
    return well_formed;
  }

  std::string_view rest_;
};

// Whether `value` holds that value of `row`, column `column`, as JSON.
bool IsJsonValue(const JsonReader::Value& value, std::size_t column, const ReportRow& row) {
  const auto number = [&](LinkList::Index line) {
    return !value.string && value.word == (line == ReportRow::kNoLine ? "null" : LineNumber(line));
  };
  const auto text = [&](std::u16string_view want) {
    // JSON holds the text exactly: no apostrophe, no lone surrogate.
    return value.string && value.text == WithoutLoneSurrogates(want);
  };
  switch (column) {
    case 0:
      return number(row.expected_line);
    case 1:
      return text(row.entry);
    case 2:
      return text(row.white ? u"white" : u"black");
    case 3:
      return number(row.site_line);
    case 4:
      return text(row.site_text);
    case 5:
      return !value.string && value.word == std::to_string(row.site_lines);
    case 6:
      return !value.string && value.word == (row.partial ? "true" : "false");
    case 7:
      return value.string && IsAscii(value.text, HintName(row.hint));
    case 8:
      return number(row.hint_site_line);
    case 9:
      return text(row.hint_site_text);
  }
  return false;
}

// Reads the JSON Lines back, line by line, and compares them with the rows.
void CheckJsonLines(const ReportRows& rows) {
  const std::string json = EncodeReport(rows, ReportFormat::kJsonLines);
  std::string_view rest = json;
  for (const ReportRow& row : rows) {
    const std::size_t end = rest.find('\n');
    FUZZ_CHECK(end != rest.npos);
    JsonReader reader(rest.substr(0, end));
    rest.remove_prefix(end + 1);
    JsonReader::Value value;
    for (std::size_t column = 0; column < std::size(kColumns); ++column) {
      FUZZ_CHECK(reader.Member(kColumns[column], column == 0, value));
      FUZZ_CHECK(IsJsonValue(value, column, row));
    }
    FUZZ_CHECK(reader.End());
  }
  FUZZ_CHECK(rest.empty());
}

}  // namespace
}  // namespace tessarin::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tessarin;
  fuzz::FuzzInput input(data, size);
  const bool long_runs = size > 0 && data[0] >= fuzz::kLongRun && data[0] != fuzz::kEnd;
  LinkList site(fuzz::TakeText(input, long_runs));
  LinkList expected(fuzz::TakeText(input, long_runs));

  // As a run holds the lists: the site list as loaded, and both normalised.
  const LinkList loaded_site = site;
  NormalizeList(site, [] {});
  NormalizeList(expected, [] {});

  const ReportRows rows = MakeReport(loaded_site, site, expected, [] {});
  const ReportRows want = testing::ReferenceReport(loaded_site, site, expected);
  FUZZ_CHECK(rows.size() == want.size());
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (rows[r] != want[r]) {
      std::fprintf(stderr, "row %zu\n  made:      %s\n  reference: %s\n", r,
                   fuzz::Describe(rows[r]).c_str(), fuzz::Describe(want[r]).c_str());
    }
    FUZZ_CHECK(rows[r] == want[r]);
  }

  // The CSV with its usual separators, and with some that occur in the
  // numbers, the words and the header.
  const std::vector<fuzz::CsvRecord> records = fuzz::CsvRecords(rows);
  for (const char separator : {',', ';', '\t', '-', 'e', '1'}) {
    fuzz::CheckCsv(rows, records, separator);
  }
  fuzz::CheckJsonLines(rows);
  return 0;
}
