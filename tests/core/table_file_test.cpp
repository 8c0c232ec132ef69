#include "tessarin/table_file.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tessarin {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD in UTF-8
constexpr std::array<std::string_view, 3> kColumns = {"a", "b", "c"};

// One row written in one form, and the bytes it must give.
struct RowCase {
  const char* name;
  TableFormat format;
  char separator;
  std::vector<TableCell> cells;
  std::string expected;
};

class TableRowTest : public testing::TestWithParam<RowCase> {};

TEST_P(TableRowTest, WritesEachCellInItsFormsNotation) {
  const RowCase& row = GetParam();
  std::string out = "before";
  AppendTableRow(out, row.format, std::span(kColumns).first(row.cells.size()), row.cells,
                 row.separator);
  EXPECT_EQ(out, "before" + row.expected);
}

const std::u16string kLoneSurrogate = {u'x', char16_t{0xD800}, u'y'};

INSTANTIATE_TEST_SUITE_P(
    Csv, TableRowTest,
    testing::Values(
        RowCase{"PlainCellsOfEveryKind", TableFormat::kCsv, ',',
                {NoNumber{}, std::int64_t{-42}, u"text", Utf8Text{"caf\xC3\xA9"},
                 std::string_view("a-word"), true, false},
                "," "-42,text,caf\xC3\xA9,a-word,yes,no\r\n"},
        RowCase{"QuotesWhatHoldsAQuoteTheSeparatorCrOrLf", TableFormat::kCsv, ',',
                {u"say \"hi\"", u"a,b", u"line\nbreak", u"cr\rhere"},
                "\"say \"\"hi\"\"\",\"a,b\",\"line\nbreak\",\"cr\rhere\"\r\n"},
        RowCase{"PutsAnApostropheBeforeAFormula", TableFormat::kCsv, ',',
                {u"=1+1", u"+x", u"-x", u"@x", u"\tx", u"\rx", u"a=b"},
                "'=1+1,'+x,'-x,'@x,'\tx,\"'\rx\",a=b\r\n"},
        RowCase{"TheApostropheGoesInsideTheQuotes", TableFormat::kCsv, ',',
                {u"=\"x\",y"}, "\"'=\"\"x\"\",y\"\r\n"},
        RowCase{"AnotherSeparatorQuotesItselfAndFreesTheComma", TableFormat::kCsv, ';',
                {u"a,b", u"a;b", std::string_view("w;x"), std::int64_t{7}},
                "a,b;\"a;b\";\"w;x\";7\r\n"},
        RowCase{"BadUnitsAndBytesReadAsTheReplacementCharacter", TableFormat::kCsv, ',',
                {std::u16string_view(kLoneSurrogate), Utf8Text{"a\xFF" "b"},
                 Utf8Text{"\xF0\x9F\x98\x80"}},
                "x" + std::string(kReplacement) + "y,a" + std::string(kReplacement) +
                    "b,\xF0\x9F\x98\x80\r\n"}),
    [](const testing::TestParamInfo<RowCase>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    JsonLines, TableRowTest,
    testing::Values(
        RowCase{"KeysEachValueByItsColumn", TableFormat::kJsonLines, ',',
                {NoNumber{}, std::int64_t{-42}, true},
                "{\"a\":null,\"b\":-42,\"c\":true}\n"},
        RowCase{"WritesTextsAsTheyAreWithoutApostrophe", TableFormat::kJsonLines, ',',
                {u"=1,x", Utf8Text{"caf\xC3\xA9"}, std::string_view("a-word")},
                "{\"a\":\"=1,x\",\"b\":\"caf\xC3\xA9\",\"c\":\"a-word\"}\n"},
        RowCase{"EscapesQuotesBackslashesAndControls", TableFormat::kJsonLines, ',',
                {u"\"\\/", u"\b\f\n\r\t", std::u16string_view(u"\x01\x1F\0", 3)},
                "{\"a\":\"\\\"\\\\/\",\"b\":\"\\b\\f\\n\\r\\t\","
                "\"c\":\"\\u0001\\u001f\\u0000\"}\n"},
        RowCase{"BadUnitsAndBytesReadAsTheReplacementCharacter", TableFormat::kJsonLines, ',',
                {std::u16string_view(kLoneSurrogate), Utf8Text{"\xC3"}, false},
                "{\"a\":\"x" + std::string(kReplacement) + "y\",\"b\":\"" +
                    std::string(kReplacement) + "\",\"c\":false}\n"}),
    [](const testing::TestParamInfo<RowCase>& info) { return std::string(info.param.name); });

TEST(TableStartTest, CsvBeginsWithTheMarkAndTheHeaderRowJsonLinesWithNothing) {
  const std::array<std::string_view, 3> columns = {"url", "a;b", "c"};
  EXPECT_EQ(TableStart(TableFormat::kCsv, columns), std::string(kBom) + "url,a;b,c\r\n");
  EXPECT_EQ(TableStart(TableFormat::kCsv, columns, ';'),
            std::string(kBom) + "url;\"a;b\";c\r\n");
  EXPECT_EQ(TableStart(TableFormat::kJsonLines, columns), "");
}

TEST(TableStartTest, IsCsvSeparatorTakesAsciiButWhatQuotingAndLinesNeed) {
  for (const char c : {',', ';', '\t', '|', ' ', 'x'}) EXPECT_TRUE(IsCsvSeparator(c)) << static_cast<int>(c);
  for (const char c : {'\0', '"', '\r', '\n', '\'', '\x80', '\xFF'}) {
    EXPECT_FALSE(IsCsvSeparator(c)) << static_cast<int>(c);
  }
}

}  // namespace
}  // namespace tessarin
