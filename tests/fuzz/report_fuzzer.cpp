// MakeReport against the plain reference (report_reference.h) on small lists,
// normalised as a run normalises them: every row must agree in every field.
// Both forms of the report file are then made from the rows: the CSV must
// begin with the UTF-8 byte-order mark and read back, by RFC 4180, as the
// header and one record per row holding that row's values (text in UTF-8, a
// lone surrogate as U+FFFD); the JSON Lines form must hold one line per row,
// each an object that begins with the row's line number, with no control
// character but the LF that ends it.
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
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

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

// Reads a CSV file field by field, as RFC 4180 reads it: a field in quotes
// holds anything, its quotes doubled; a field without holds no quote, comma,
// CR or LF; each record ends with CR LF.
class CsvReader {
 public:
  explicit CsvReader(std::string_view csv) : rest_(csv) {}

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
      const std::size_t end = rest_.find_first_of("\",\r\n");
      if (end == rest_.npos) return false;  // every record ends with CR LF
      field = rest_.substr(0, end);
      rest_.remove_prefix(end);
    }
    last = rest_.starts_with("\r\n");
    if (!last && !rest_.starts_with(',')) return false;
    rest_.remove_prefix(last ? 2 : 1);
    return true;
  }

 private:
  std::string_view rest_;
};

// Whether `utf8` is `text` in UTF-8, each lone surrogate as U+FFFD.
bool IsUtf8Of(std::string_view utf8, std::u16string_view text) {
  const auto text_size = static_cast<std::int32_t>(text.size());
  const auto utf8_size = static_cast<std::int32_t>(utf8.size());
  std::int32_t i = 0;
  std::int32_t j = 0;
  while (i < text_size && j < utf8_size) {
    UChar32 want;
    U16_NEXT(text.data(), i, text_size, want);
    if (U_IS_SURROGATE(want)) want = 0xFFFD;
    UChar32 got;
    U8_NEXT(utf8.data(), j, utf8_size, got);
    if (got != want) return false;
  }
  return i == text_size && j == utf8_size;
}

std::string LineNumber(LinkList::Index line) {
  return line == ReportRow::kNoLine ? std::string() : std::to_string(line + 1);
}

// Whether `field`, column `column` of a CSV record, holds that value of `row`.
bool IsCsvField(std::string_view field, std::size_t column, const ReportRow& row) {
  switch (column) {
    case 0:
      return field == LineNumber(row.expected_line);
    case 1:
      return IsUtf8Of(field, row.entry);
    case 2:
      return field == (row.white ? "white" : "black");
    case 3:
      return field == LineNumber(row.site_line);
    case 4:
      return IsUtf8Of(field, row.site_text);
    case 5:
      return field == std::to_string(row.site_lines);
    case 6:
      return field == (row.partial ? "yes" : "no");
    case 7:
      return field == HintName(row.hint);
    case 8:
      return field == LineNumber(row.hint_site_line);
    case 9:
      return IsUtf8Of(field, row.hint_site_text);
  }
  return false;
}

void CheckCsv(const ReportRows& rows) {
  constexpr std::string_view kMark = "\xEF\xBB\xBF";
  constexpr std::string_view kHeader[] = {
      "expected_line", "entry",   "list", "site_line",      "site_text",
      "site_lines",    "partial", "hint", "hint_site_line", "hint_site_text"};
  const std::string csv = EncodeReport(rows, ReportFormat::kCsv);
  FUZZ_CHECK(csv.starts_with(kMark));
  CsvReader reader(std::string_view(csv).substr(kMark.size()));
  std::string field;
  bool last = false;
  // The header, then a record for each row, of one field for each column.
  for (std::size_t r = 0; r <= rows.size(); ++r) {
    for (std::size_t column = 0; column < std::size(kHeader); ++column) {
      FUZZ_CHECK(reader.Next(field, last));
      FUZZ_CHECK(last == (column + 1 == std::size(kHeader)));
      FUZZ_CHECK(r == 0 ? field == kHeader[column] : IsCsvField(field, column, rows[r - 1]));
    }
  }
  FUZZ_CHECK(reader.done());
}

void CheckJsonLines(const ReportRows& rows) {
  const std::string json = EncodeReport(rows, ReportFormat::kJsonLines);
  std::string_view rest = json;
  for (const ReportRow& row : rows) {
    const std::size_t end = rest.find('\n');
    FUZZ_CHECK(end != rest.npos);
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    constexpr std::string_view kStart = "{\"expected_line\":";
    FUZZ_CHECK(line.starts_with(kStart));
    FUZZ_CHECK(line.substr(kStart.size()).starts_with(LineNumber(row.expected_line) + ","));
    FUZZ_CHECK(line.ends_with('}'));
    FUZZ_CHECK(std::none_of(line.begin(), line.end(),
                            [](char byte) { return static_cast<unsigned char>(byte) < 0x20; }));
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

  fuzz::CheckCsv(rows);
  fuzz::CheckJsonLines(rows);
  return 0;
}
