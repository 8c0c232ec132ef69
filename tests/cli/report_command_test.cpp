// End-to-end tests of tessarin-check --report, run in-process on small list
// files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_check.h"
#include "temp_folder.h"

namespace tessarin::cli {
namespace {

// a.example is found, b.example missing with a www hint, c.test missing.
constexpr std::string_view kSite = "http://shop.a.example/x\r\nhttps://b.example/\r\n";
constexpr std::string_view kExpected = "A.example\r\n\r\nwww.b.example\r\nc.test\r\n";
constexpr std::string_view kWhite = "http://a.example\r\n";
constexpr std::string_view kBlack = "http://www.b.example\r\nhttp://c.test\r\n";
constexpr std::string_view kCsv =
    "\xEF\xBB\xBF"
    "expected_line,entry,list,site_line,site_text,site_lines,partial,hint,hint_site_line,"
    "hint_site_text\r\n"
    "1,a.example,white,1,http://shop.a.example/x,1,no,,,\r\n"
    "3,www.b.example,black,,,0,no,www,2,https://b.example/\r\n"
    "4,c.test,black,,,0,no,,,\r\n";
constexpr std::string_view kJsonLines =
    R"({"expected_line":1,"entry":"a.example","list":"white","site_line":1,)"
    R"("site_text":"http://shop.a.example/x","site_lines":1,"partial":false,"hint":"",)"
    R"("hint_site_line":null,"hint_site_text":""})"
    "\n"
    R"({"expected_line":3,"entry":"www.b.example","list":"black","site_line":null,)"
    R"("site_text":"","site_lines":0,"partial":false,"hint":"www","hint_site_line":2,)"
    R"("hint_site_text":"https://b.example/"})"
    "\n"
    R"({"expected_line":4,"entry":"c.test","list":"black","site_line":null,"site_text":"",)"
    R"("site_lines":0,"partial":false,"hint":"","hint_site_line":null,"hint_site_text":""})"
    "\n";
constexpr std::string_view kCounts = "White List: 1\nBlack List: 2\n";

class ReportCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    files_.Write("site.txt", kSite);
    files_.Write("expected.txt", kExpected);
  }

  [[nodiscard]] std::string Path(const char* name) const { return files_.Path(name); }
  // The arguments of a run on the two lists, after `options`.
  [[nodiscard]] Args On(Args options) const {
    options.insert(options.begin(), {"-e", "UTF-8"});
    options.push_back(Path("site.txt"));
    options.push_back(Path("expected.txt"));
    return options;
  }

  testing::TempFolder files_;
};

TEST_F(ReportCommandTest, WritesTheReportBesideUnchangedLists) {
  const Outcome result = RunCheckHere(
      On({"-w", Path("white.txt"), "-b", Path("black.txt"), "-r", Path("report.csv")}));
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, kCounts);
  EXPECT_EQ(files_.Read("white.txt"), kWhite);
  EXPECT_EQ(files_.Read("black.txt"), kBlack);
  EXPECT_EQ(files_.Read("report.csv"), kCsv);

  const Outcome jsonl = RunCheckHere(On({"--report=-", "--report-format", "jsonl", "-q"}));
  EXPECT_EQ(jsonl.status, 1);
  EXPECT_EQ(jsonl.out, kJsonLines);

  const Outcome csv = RunCheckHere(On({"-w", Path("white.txt"), "-r-", "--report-format=csv"}));
  EXPECT_EQ(csv.out, kCsv);
}

TEST_F(ReportCommandTest, BadReportOptionsAreUsageErrors) {
  const struct {
    Args options;
    std::string message;
  } cases[] = {
      {{"-w", "-", "-r", "-"},
       "only one of --white, --black and --report may write to standard output"},
      {{"-b", "-", "--report=-"},
       "only one of --white, --black and --report may write to standard output"},
      {{"-r", "x.csv", "--report-format=xml"},
       "invalid argument 'xml' for '--report-format' (valid: 'csv', 'jsonl')"},
      {{"--report-format"}, "option '--report-format' requires an argument"},
      {{"-r", "x.csv", "--csv-separator=;;"},
       "invalid argument ';;' for '--csv-separator' (valid: one ASCII character other than a "
       "quote, an apostrophe, CR and LF)"},
      {{"-r", "x.csv", "--csv-separator="},
       "invalid argument '' for '--csv-separator' (valid: one ASCII character other than a "
       "quote, an apostrophe, CR and LF)"},
      {{"-r", "x.csv", "--csv-separator=\""},
       "invalid argument '\"' for '--csv-separator' (valid: one ASCII character other than a "
       "quote, an apostrophe, CR and LF)"},
      {{"-r", "x.csv", "--csv-separator='"},
       "invalid argument ''' for '--csv-separator' (valid: one ASCII character other than a "
       "quote, an apostrophe, CR and LF)"},
      {{"-r", "x.csv", "--csv-separator=\n"},
       "invalid argument '\n' for '--csv-separator' (valid: one ASCII character other than a "
       "quote, an apostrophe, CR and LF)"},
      {{"-r", "x.csv", "--csv-separator=\xC2\xA7"},
       "invalid argument '\xC2\xA7' for '--csv-separator' (valid: one ASCII character other "
       "than a quote, an apostrophe, CR and LF)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    Args args = c.options;
    args.insert(args.begin(), {Path("site.txt"), Path("expected.txt")});
    const Outcome result = RunCheckHere(args);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "tessarin-check: " + c.message +
                              "\nTry 'tessarin-check --help' for more information.\n");
    EXPECT_EQ(result.out, "");
  }
}

TEST_F(ReportCommandTest, CsvSeparatorSplitsTheFieldsAndQuotesWhereItOccurs) {
  files_.Write("site.txt", "=HYPERLINK(\"http://a.example\";\"x\")\r\n");
  files_.Write("expected.txt", "a.example\r\n");
  const Outcome result = RunCheckHere(On({"-q", "-r-", "--csv-separator", ";"}));
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out,
            "\xEF\xBB\xBF"
            "expected_line;entry;list;site_line;site_text;site_lines;partial;hint;hint_site_line;"
            "hint_site_text\r\n"
            "1;a.example;white;1;\"'=HYPERLINK(\"\"http://a.example\"\";\"\"x\"\")\";1;no;;;\r\n");
  const Outcome tab = RunCheckHere(On({"-q", "-r-", "--csv-sep=\t", "--report-format=jsonl"}));
  EXPECT_EQ(tab.status, 0);  // taken, and JSON Lines ignores it
  EXPECT_EQ(tab.out.find('\''), std::string::npos) << tab.out;
}

TEST_F(ReportCommandTest, ReportSharingAFileWithAListIsRefused) {
  files_.Write("white.txt", "old\r\n");
  const struct {
    Args options;
    std::string message;
  } cases[] = {
      {{"-w", Path("white.txt"), "-r", Path("white.txt")},
       "--white and --report name the same file '" + Path("white.txt") + "'"},
      {{"-b", Path("white.txt"), "-r", files_.path().string() + "/./white.txt"},
       "--black and --report name the same file '" + Path("white.txt") + "'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const Outcome result = RunCheckHere(On(c.options));
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "tessarin-check: " + c.message +
                              "\nTry 'tessarin-check --help' for more information.\n");
    EXPECT_EQ(files_.Read("white.txt"), "old\r\n");
  }
}

TEST_F(ReportCommandTest, UncreatableReportFailsBeforeTheRunAndChangesNoList) {
  files_.Write("white.txt", "old\r\n");
  const Outcome uncreatable =
      RunCheckHere(On({"-w", Path("white.txt"), "-r", Path("no folder/report.csv")}));
  EXPECT_EQ(uncreatable.status, 2);
  EXPECT_NE(uncreatable.err.find(Path("no folder/report.csv")), std::string::npos)
      << uncreatable.err;
  EXPECT_EQ(files_.Read("white.txt"), "old\r\n");
  EXPECT_EQ(files_.Names(), (std::vector<std::string>{"expected.txt", "site.txt", "white.txt"}));
}

}  // namespace
}  // namespace tessarin::cli
