#include "tessarin/result_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "step_count.h"
#include "temp_folder.h"
#include "tessarin/code_page.h"
#include "tessarin/errors.h"
#include "tessarin/process.h"
#include "tessarin/report.h"

namespace tessarin {
namespace {

constexpr std::u16string_view kSite = u"http://shop.a.example/x\r\nhttps://www.b.example/\r\n";
constexpr std::u16string_view kExpected = u"A.example\r\n\r\nb.example\r\nblog.a.example\r\n";

// A standard output that takes nothing: a full disk, say.
class FullStream : public std::streambuf {
 protected:
  int_type overflow(int_type) override { return traits_type::eof(); }
  std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

class ResultFilesTest : public ::testing::Test {
 protected:
  [[nodiscard]] std::string Path(const char* name) const { return folder_.Path(name); }
  testing::TempFolder folder_;
};

// The refusals name the results by their options, whichever command gives
// them. (The messages are the core's default language, Russian.)
TEST_F(ResultFilesTest, RefusesResultsThatWouldMixOrReplaceAnInput) {
  const std::string a = Path("a.txt"), input = folder_.Write("input.txt", "");
  const struct {
    std::vector<ResultOption> results;
    std::string refusal;  // empty: none
  } cases[] = {
      {{{"--output", "-"}, {"--links", a}, {"--pages", Path("b.txt")}}, ""},
      {{{"--output", "-"}, {"--links", "-"}},
       "на стандартный вывод может писать лишь один из --output и --links"},
      {{{"--output", "-"}, {"--links", std::nullopt}, {"--pages", "-"}},
       "на стандартный вывод может писать лишь один из --output, --links и --pages"},
      {{{"--output", a}, {"--links", Path("b.txt")}, {"--pages", Path("./a.txt")}},
       "--output и --pages называют один и тот же файл '" + a + "'"},
      {{{"--output", "-"}, {"--links", input}},
       "--links и список сайта называют один и тот же файл '" + input + "'"},
  };
  const RunInput inputs[] = {{"-", Message::kResultIsExpectedList},
                             {input, Message::kResultIsSiteList}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.refusal);
    std::ostringstream out;
    try {
      const ResultFiles files(c.results, out, inputs);
      EXPECT_EQ(c.refusal, "");
    } catch (const UsageError& error) {
      EXPECT_EQ(error.what(), c.refusal);
    }
    EXPECT_EQ(folder_.Names(), std::vector<std::string>{"input.txt"});
  }
}

TEST_F(ResultFilesTest, SavesTheReportWithTheListsOrNothingWithoutIt) {
  LinkList site(kSite), expected(kExpected);
  ResultLists results = ProcessLists(site, expected);
  std::ostringstream out;
  const ResultOption options[] = {
      {"--white", Path("white.txt")}, {"--black", std::nullopt}, {"--report", "-"}};
  ResultFiles files(options, out);
  const CodePage utf8("UTF-8");
  const ResultEncoding encoding{.code_page = utf8, .report_format = ReportFormat::kJsonLines};
  EXPECT_THROW(SaveResultLists(files, results, encoding), std::logic_error);
  EXPECT_FALSE(folder_.Exists("white.txt"));
  EXPECT_EQ(out.str(), "");

  results.report = MakeReport(LinkList(kSite), site, expected);
  SaveResultLists(files, results, encoding);
  EXPECT_EQ(folder_.Read("white.txt"), "http://a.example\r\nhttp://b.example\r\n");
  EXPECT_EQ(out.str(), EncodeReport(*results.report, ReportFormat::kJsonLines));
  EXPECT_EQ(folder_.Names(), std::vector<std::string>{"white.txt"});
}

// Streams go first: a standard output that fails finds every file as it
// was.
TEST_F(ResultFilesTest, AFailingStreamLeavesEveryFileAsItWas) {
  folder_.Write("black.txt", "old black\r\n");
  folder_.Write("report.csv", "old report\r\n");
  LinkList site(kSite), expected(kExpected);
  testing::StepCount progress;
  const ResultLists results =
      ProcessLists(site, expected, progress, {.report = RunReport::kRows});
  FullStream full;
  std::ostream out(&full);
  const ResultOption options[] = {
      {"--white", "-"}, {"--black", Path("black.txt")}, {"--report", Path("report.csv")}};
  ResultFiles files(options, out);
  const CodePage utf8("UTF-8");
  EXPECT_THROW(SaveResultLists(files, results, {.code_page = utf8}), std::runtime_error);
  EXPECT_EQ(folder_.Read("black.txt"), "old black\r\n");
  EXPECT_EQ(folder_.Read("report.csv"), "old report\r\n");
  EXPECT_EQ(folder_.Names(), (std::vector<std::string>{"black.txt", "report.csv"}));
}

// Encoded and written side by side, the results are the same bytes on any
// number of threads.
TEST(ThreadCountTest, SavesResultsAlikeOnAnyNumberOfThreads) {
  testing::TempFolder folder;
  LinkList site(kSite), expected(kExpected);
  testing::StepCount progress;
  const ResultLists results =
      ProcessLists(site, expected, progress, {.report = RunReport::kRows});
  const std::string report = EncodeReport(*results.report, ReportFormat::kCsv);
  const CodePage code_page("windows-1251");
  for (const unsigned threads : {1U, 2U, 4U}) {
    SCOPED_TRACE(threads);
    std::ostringstream out;
    const ResultOption options[] = {{"--white", folder.Path("white.txt")},
                                    {"--black", "-"},
                                    {"--report", folder.Path("report.csv")}};
    ResultFiles files(options, out);
    SaveResultLists(files, results, {.code_page = code_page}, threads);
    EXPECT_EQ(folder.Read("white.txt"), "http://a.example\r\nhttp://b.example\r\n");
    EXPECT_EQ(out.str(), "http://blog.a.example\r\n");
    EXPECT_EQ(folder.Read("report.csv"), report);
  }
}

}  // namespace
}  // namespace tessarin
