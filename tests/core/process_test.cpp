#include "tessarin/process.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

#include "step_count.h"
#include "tessarin/normalize.h"
#include "tessarin/report.h"
#include "test_text.h"
#include "text_services.h"

namespace tessarin {
namespace {

constexpr std::u16string_view kSite = u"http://shop.a.example/x\r\nhttps://www.b.example/\r\n";
constexpr std::u16string_view kExpected = u"A.example\r\n\r\nb.example\r\nblog.a.example\r\n";

TEST(ProcessListsTest, ReportComesOnlyWhenAskedAndChangesNothingElse) {
  LinkList plain_site(kSite), plain_expected(kExpected);
  testing::StepCount plain_progress;
  const ResultLists plain = ProcessLists(plain_site, plain_expected, plain_progress);
  EXPECT_FALSE(plain.report);

  LinkList site(kSite), expected(kExpected);
  testing::StepCount progress;
  const ResultLists with_report = ProcessLists(site, expected, progress, {.report = RunReport::kRows});
  EXPECT_EQ(with_report.white, plain.white);
  EXPECT_EQ(with_report.black, plain.black);
  EXPECT_EQ(site, plain_site);  // normalised in place all the same
  EXPECT_EQ(expected, plain_expected);
  EXPECT_EQ(progress.planned, plain_progress.planned);
  EXPECT_EQ(progress.taken, plain_progress.taken);

  // The rows are MakeReport's on the loaded site list and the normalised ones.
  ASSERT_TRUE(with_report.report);
  EXPECT_EQ(*with_report.report, MakeReport(LinkList(kSite), site, expected));
  ASSERT_EQ(with_report.report->size(), 3u);
  // blog.a.example and shop.a.example are one site by the public suffix
  // list; Windows has none, and so no same-site hint.
  const ReportRow& blog = (*with_report.report)[2];
  EXPECT_EQ(blog.hint, testing::kOnWindows ? Hint::kNone : Hint::kSameSite);
  EXPECT_EQ(blog.hint_site_text, testing::kOnWindows ? u"" : u"http://shop.a.example/x");
}

// Host-like lines from a small alphabet, so that entries often occur in site
// lines and in one another, with the forms the normaliser rewrites.
std::u16string RandomLines(std::mt19937& random, std::size_t lines) {
  static constexpr std::u16string_view kForms[] = {u"http://", u"https://", u"HTTP://Www.",
                                                   u"", u"//"};
  static constexpr std::u16string_view kTails[] = {u"", u"/page", u";id=1", u"\\x", u":80/"};
  static constexpr char16_t kLetters[] = u"abcd.-яЯ";
  std::u16string text;
  for (std::size_t i = 0; i < lines; ++i) {
    text += kForms[random() % std::size(kForms)];
    const std::size_t length = random() % 9;
    for (std::size_t k = 0; k < length; ++k) text += kLetters[random() % (std::size(kLetters) - 1)];
    text += kTails[random() % std::size(kTails)];
    text += u"\r\n";
  }
  return text;
}

TEST(ThreadCountTest, RunsGiveTheSameResultsWithAnyNumberOfThreads) {
  std::mt19937 random(20261214);
  // Enough lines for many shares of normalising and of searching.
  const std::u16string site_text = RandomLines(random, 70000);
  const std::u16string expected_text = RandomLines(random, 20000);

  LinkList reference_site(site_text), reference_expected(expected_text);
  testing::StepCount reference_steps;
  const ResultLists reference =
      ProcessLists(reference_site, reference_expected, reference_steps, {.threads = 1});
  ASSERT_GT(reference.white.Count(), 1000);
  ASSERT_GT(reference.black.Count(), 1000);

  for (unsigned threads = 2; threads <= 8; ++threads) {
    SCOPED_TRACE(::testing::Message() << threads << " threads");
    LinkList site(site_text), expected(expected_text);
    testing::StepCount steps;
    const ResultLists results = ProcessLists(site, expected, steps, {.threads = threads});
    EXPECT_EQ(results.white.Text(), reference.white.Text());
    EXPECT_EQ(results.black.Text(), reference.black.Text());
    EXPECT_EQ(site.Text(), reference_site.Text());
    EXPECT_EQ(expected.Text(), reference_expected.Text());
    EXPECT_EQ(steps.planned, reference_steps.planned);
    EXPECT_EQ(steps.taken, reference_steps.taken);
  }

  // With the report, the site list's normalised lines go to a new list,
  // share by share.
  LinkList site(site_text), expected(expected_text);
  const ResultLists with_report =
      ProcessLists(site, expected, reference_steps, {.report = RunReport::kRows, .threads = 3});
  EXPECT_EQ(with_report.white.Text(), reference.white.Text());
  EXPECT_EQ(with_report.black.Text(), reference.black.Text());
  ASSERT_EQ(site.Count(), reference_site.Count());
  for (LinkList::Index i = 0; i < site.Count(); ++i) {
    ASSERT_EQ(site.View(i), reference_site.View(i)) << "line " << i;
  }
  // The report's search and its same-site pass share their work out too.
  LinkList one_site(site_text), one_expected(expected_text);
  const ResultLists report_on_one = ProcessLists(one_site, one_expected, reference_steps,
                                                 {.report = RunReport::kRows, .threads = 1});
  EXPECT_TRUE(*with_report.report == *report_on_one.report);
  std::set<Hint> hints;
  for (const ReportRow& row : *report_on_one.report) hints.insert(row.hint);
  std::set<Hint> expected_hints = {Hint::kNone, Hint::kWww};
  // Where the platform has a public suffix list.
  if (!internal::RegistrableDomain(u"a.example").empty()) expected_hints.insert(Hint::kSameSite);
  EXPECT_EQ(hints, expected_hints);
}

}  // namespace
}  // namespace tessarin
