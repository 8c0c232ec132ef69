// The report's CSV and JSON Lines forms.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "report_lists.h"
#include "tessarin/report.h"

namespace tessarin {
namespace {

const std::string kHeader =
    "\xEF\xBB\xBF"
    "expected_line,entry,list,site_line,site_text,site_lines,partial,hint,hint_site_line,"
    "hint_site_text\r\n";

using testing::Black;
using testing::Example;
using testing::White;

TEST(EncodeReportTest, ExampleInBothForms) {
  const ReportRows rows = MakeReport(Example().loaded_site, Example().site, Example().expected);
  EXPECT_EQ(EncodeReport(rows, ReportFormat::kCsv),
            "\xEF\xBB\xBF"
            "expected_line,entry,list,site_line,site_text,site_lines,partial,hint,"
            "hint_site_line,hint_site_text\r\n"
            "1,alpha.example,white,1,https://www.Alpha.example/page,1,no,,,\r\n"
            "2,beta.example,white,2,http://notbeta.example/,1,yes,,,\r\n"
            "3,www.epsilon.example,black,,,0,no,www,4,https://epsilon.example/\r\n"
            "4,пример.рф,black,,,0,no,idn,3,https://xn--e1afmkfd.xn--p1ai/путь\r\n");
  EXPECT_EQ(EncodeReport(rows, ReportFormat::kJsonLines),
            R"({"expected_line":1,"entry":"alpha.example","list":"white","site_line":1,)"
            R"("site_text":"https://www.Alpha.example/page","site_lines":1,"partial":false,)"
            R"("hint":"","hint_site_line":null,"hint_site_text":""})"
            "\n"
            R"({"expected_line":2,"entry":"beta.example","list":"white","site_line":2,)"
            R"("site_text":"http://notbeta.example/","site_lines":1,"partial":true,)"
            R"("hint":"","hint_site_line":null,"hint_site_text":""})"
            "\n"
            R"({"expected_line":3,"entry":"www.epsilon.example","list":"black",)"
            R"("site_line":null,"site_text":"","site_lines":0,"partial":false,"hint":"www",)"
            R"("hint_site_line":4,"hint_site_text":"https://epsilon.example/"})"
            "\n"
            R"({"expected_line":4,"entry":"пример.рф","list":"black","site_line":null,)"
            R"("site_text":"","site_lines":0,"partial":false,"hint":"idn","hint_site_line":3,)"
            R"("hint_site_text":"https://xn--e1afmkfd.xn--p1ai/путь"})"
            "\n");
}

TEST(EncodeReportTest, QuotesAndEscapesText) {
  const struct {
    std::u16string text;
    std::string csv, json;
  } cases[] = {
      {u"plain ж", "plain ж", R"("plain ж")"},
      {u"a,b", R"("a,b")", R"("a,b")"},
      {u"say \"hi\"", R"("say ""hi""")", R"("say \"hi\"")"},
      {u"two\r\nlines\n", "\"two\r\nlines\n\"", R"("two\r\nlines\n")"},
      {u"back\\slash\ttab\x01", "back\\slash\ttab\x01", R"("back\\slash\ttab\u0001")"},
      {u"lone \xD800 \xDFFF!", "lone \xEF\xBF\xBD \xEF\xBF\xBD!", "\"lone \xEF\xBF\xBD \xEF\xBF\xBD!\""},
      {u"\xDC00\xD800", "\xEF\xBF\xBD\xEF\xBF\xBD", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {u"pair \xD83D\xDE00", "pair 😀", R"("pair 😀")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.csv);
    ReportRow row = White(0, "e", 0, "", 1, false);
    row.site_text = c.text;
    const std::string csv = EncodeReport({row}, ReportFormat::kCsv);
    const std::string csv_row = "1,e,white,1," + c.csv + ",1,no,,,\r\n";
    EXPECT_EQ(csv.substr(csv.size() - csv_row.size()), csv_row);
    EXPECT_EQ(EncodeReport({row}, ReportFormat::kJsonLines),
              R"({"expected_line":1,"entry":"e","list":"white","site_line":1,"site_text":)" +
                  c.json +
                  R"(,"site_lines":1,"partial":false,"hint":"","hint_site_line":null,)"
                  R"("hint_site_text":""})"
                  "\n");
  }
}

// Text that a spreadsheet would take for a formula goes out after an
// apostrophe in CSV, in every text column, and as it is in JSON Lines.
TEST(EncodeReportTest, CsvTextThatBeginsAsAFormulaGetsAnApostrophe) {
  const struct {
    std::u16string text;
    std::string csv;
  } cases[] = {
      {u"=LEN(\"a.example\")+1000", R"("'=LEN(""a.example"")+1000")"},
      {u"+1", "'+1"},
      {u"-a.example", "'-a.example"},
      {u"@SUM(A1)", "'@SUM(A1)"},
      {u"\tx", "'\tx"},
      {u"\r\nx", "\"'\r\nx\""},
      {u"a=b", "a=b"},
      {u" =x", " =x"},
      {u"'=x", "'=x"},
      {u"\uFF1Dx", "\xEF\xBC\x9Dx"},  // a full-width sign is no formula
      {u"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.csv);
    ReportRow row = Black(0, "e", Hint::kSpace, 0, "");
    row.entry = c.text;
    row.hint_site_text = c.text;
    EXPECT_EQ(EncodeReport({row}, ReportFormat::kCsv).substr(kHeader.size()),
              "1," + c.csv + ",black,,,0,no,space,1," + c.csv + "\r\n");
    const std::string json = EncodeReport({row}, ReportFormat::kJsonLines);
    EXPECT_EQ(json.find('\'') != std::string::npos, c.text.find(u'\'') != std::u16string::npos);
  }
}

// Another separator takes the comma's place everywhere, and is what makes a
// field go in quotes; the header and the words are quoted too where they
// hold it.
TEST(EncodeReportTest, CsvSeparatorSplitsAndQuotes) {
  ReportRow row = White(0, "a;b,c", 0, "x\ty", 1, true);
  const struct {
    char separator;
    std::string csv;
  } cases[] = {
      {',', "expected_line,entry,list,site_line,site_text,site_lines,partial,hint,"
            "hint_site_line,hint_site_text\r\n1,\"a;b,c\",white,1,x\ty,1,yes,,,\r\n"},
      {';', "expected_line;entry;list;site_line;site_text;site_lines;partial;hint;"
            "hint_site_line;hint_site_text\r\n1;\"a;b,c\";white;1;x\ty;1;yes;;;\r\n"},
      {'\t', "expected_line\tentry\tlist\tsite_line\tsite_text\tsite_lines\tpartial\thint\t"
             "hint_site_line\thint_site_text\r\n1\ta;b,c\twhite\t1\t\"x\ty\"\t1\tyes\t\t\t\r\n"},
      {'e', "\"expected_line\"e\"entry\"eliste\"site_line\"e\"site_text\"e\"site_lines\"epartial"
            "ehinte\"hint_site_line\"e\"hint_site_text\"\r\n1ea;b,ce\"white\"e1ex\tye1e\"yes\"eee\r\n"},
      {'1', "expected_line1entry1list1site_line1site_text1site_lines1partial1hint1"
            "hint_site_line1hint_site_text\r\n\"1\"1a;b,c1white1\"1\"1x\ty1\"1\"1yes111\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(1, c.separator));
    EXPECT_EQ(EncodeReport({row}, ReportFormat::kCsv, c.separator), kHeader.substr(0, 3) + c.csv);
  }
  for (const char refused : {'"', '\'', '\r', '\n', '\0', '\xC2'}) {
    EXPECT_FALSE(IsCsvSeparator(refused)) << int{refused};
    EXPECT_THROW(static_cast<void>(EncodeReport({row}, ReportFormat::kCsv, refused)),
                 std::invalid_argument);
  }
  EXPECT_EQ(EncodeReport({row}, ReportFormat::kJsonLines, ';'),
            EncodeReport({row}, ReportFormat::kJsonLines));
}

TEST(EncodeReportTest, NoRowsLeaveTheHeaderAlone) {
  EXPECT_EQ(EncodeReport({}, ReportFormat::kCsv),
            "\xEF\xBB\xBF"
            "expected_line,entry,list,site_line,site_text,site_lines,partial,hint,"
            "hint_site_line,hint_site_text\r\n");
  EXPECT_EQ(EncodeReport({}, ReportFormat::kJsonLines), "");
}

}  // namespace
}  // namespace tessarin
