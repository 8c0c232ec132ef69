#include "tessarin/result_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "step_count.h"
#include "temp_folder.h"
#include "tessarin/code_page.h"
#include "tessarin/process.h"
#include "tessarin/report.h"

namespace tessarin {
namespace {

constexpr std::u16string_view kSite = u"http://shop.a.example/x\r\nhttps://www.b.example/\r\n";
constexpr std::u16string_view kExpected = u"A.example\r\n\r\nb.example\r\nblog.a.example\r\n";

class ResultFilesTest : public ::testing::Test {
 protected:
  [[nodiscard]] std::filesystem::path Path(const char* name) const { return folder_.Path(name); }
  testing::TempFolder folder_;
};

TEST_F(ResultFilesTest, NamesTheFirstTwoTargetsThatShareAFile) {
  const auto same = [&](const char* white, const char* black, const char* report) {
    const auto target = [&](const char* name) -> std::optional<ResultTarget> {
      if (name == nullptr) return std::nullopt;
      return Path(name);
    };
    std::optional<ReportTarget> report_target;
    if (report != nullptr) report_target = ReportTarget{Path(report)};
    return ResultFiles(target(white), target(black), report_target).SameFile();
  };
  using Pair = std::pair<ResultKind, ResultKind>;
  EXPECT_EQ(same("a", "b", "c"), std::nullopt);
  EXPECT_EQ(same("a", "a", "a"), Pair(ResultKind::kWhite, ResultKind::kBlack));
  EXPECT_EQ(same("a", "b", "a"), Pair(ResultKind::kWhite, ResultKind::kReport));
  EXPECT_EQ(same(nullptr, "b", "b"), Pair(ResultKind::kBlack, ResultKind::kReport));
}

TEST_F(ResultFilesTest, SavesTheReportWithTheListsOrNothingWithoutIt) {
  LinkList site(kSite), expected(kExpected);
  ResultLists results = ProcessLists(site, expected);
  std::string written;
  ResultFiles files(Path("white.txt"), std::nullopt,
                    ReportTarget{ListWriter([&](std::string_view bytes) { written = bytes; }),
                                 ReportFormat::kJsonLines});
  EXPECT_THROW(files.Save(results, CodePage("UTF-8")), std::logic_error);
  EXPECT_FALSE(folder_.Exists("white.txt"));
  EXPECT_EQ(written, "");

  results.report = MakeReport(LinkList(kSite), site, expected);
  files.Save(results, CodePage("UTF-8"));
  EXPECT_EQ(folder_.Read("white.txt"), "http://a.example\r\nhttp://b.example\r\n");
  EXPECT_EQ(written, EncodeReport(*results.report, ReportFormat::kJsonLines));
}

// Streams go first: a writer that fails finds every file as it was.
TEST_F(ResultFilesTest, AFailingStreamLeavesEveryFileAsItWas) {
  folder_.Write("black.txt", "old black\r\n");
  folder_.Write("report.csv", "old report\r\n");
  LinkList site(kSite), expected(kExpected);
  testing::StepCount progress;
  const ResultLists results =
      ProcessLists(site, expected, progress, {.report = RunReport::kRows});
  ResultFiles files(ListWriter([](std::string_view) { throw std::runtime_error("stream full"); }),
                    Path("black.txt"), ReportTarget{Path("report.csv")});
  EXPECT_THROW(files.Save(results, CodePage("UTF-8")), std::runtime_error);
  EXPECT_EQ(folder_.Read("black.txt"), "old black\r\n");
  EXPECT_EQ(folder_.Read("report.csv"), "old report\r\n");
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
  for (const unsigned threads : {1U, 2U, 4U}) {
    SCOPED_TRACE(threads);
    std::string black;
    ResultFiles files(folder.Path("white.txt"),
                      ListWriter([&](std::string_view bytes) { black = bytes; }),
                      ReportTarget{folder.Path("report.csv")});
    files.Save(results, CodePage("windows-1251"), {}, threads);
    EXPECT_EQ(folder.Read("white.txt"), "http://a.example\r\nhttp://b.example\r\n");
    EXPECT_EQ(black, "http://blog.a.example\r\n");
    EXPECT_EQ(folder.Read("report.csv"), report);
  }
}

}  // namespace
}  // namespace tessarin
