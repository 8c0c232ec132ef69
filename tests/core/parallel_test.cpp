// Work spread over threads: ParallelFor itself, and whole runs whose results
// must not depend on the number of threads.
#include "parallel.h"
#include "text_services.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "step_count.h"
#include "tessarin/classify.h"
#include "tessarin/normalize.h"
#include "tessarin/process.h"
#include "tessarin/report.h"

namespace tessarin {
namespace {

using internal::ParallelFor;

TEST(ParallelForTest, DoesEveryItemOnceAndReportsProgressOnTheCallingThreadOnly) {
  struct Case {
    std::size_t count, chunk;
    unsigned threads;
  };
  for (const Case c : {Case{0, 10, 4}, Case{1, 10, 4}, Case{10, 10, 4}, Case{1000, 7, 1},
                       Case{1000, 7, 3}, Case{1000, 1, 8}, Case{5, 100, 0}}) {
    SCOPED_TRACE(::testing::Message() << c.count << " items, chunk " << c.chunk << ", threads "
                                    << c.threads);
    std::vector<std::atomic<int>> done(c.count);
    const std::thread::id caller = std::this_thread::get_id();
    std::size_t reported = 0;
    bool reported_elsewhere = false;
    ParallelFor(
        c.count, c.chunk, c.threads,
        [&](std::size_t begin, std::size_t end) {
          EXPECT_LE(end - begin, c.chunk);
          for (std::size_t i = begin; i < end; ++i) ++done[i];
        },
        [&](std::size_t items) {
          reported += items;
          reported_elsewhere |= std::this_thread::get_id() != caller;
        });
    for (std::size_t i = 0; i < c.count; ++i) ASSERT_EQ(done[i], 1) << "item " << i;
    EXPECT_EQ(reported, c.count);
    EXPECT_FALSE(reported_elsewhere);
  }
}

TEST(ParallelForTest, AFailureStopsTheWorkAndIsRethrownOnTheCallingThread) {
  constexpr std::size_t kRanges = 10000;
  for (const unsigned threads : {1U, 4U}) {
    std::atomic<std::size_t> ranges_after_failure = 0;
    std::atomic<bool> failed = false;
    EXPECT_THROW(ParallelFor(
                     kRanges * 10, 10, threads,
                     [&](std::size_t begin, std::size_t /*end*/) {
                       if (failed) {
                         ++ranges_after_failure;
                         // Slow enough that the rest could not all be done
                         // while the failing thread unwinds, however long the
                         // system keeps it waiting.
                         std::this_thread::sleep_for(std::chrono::milliseconds(1));
                       }
                       if (begin == 50) {
                         failed = true;
                         throw std::runtime_error("range 5 failed");
                       }
                     },
                     {}),
                 std::runtime_error);
    if (threads == 1) {
      EXPECT_EQ(ranges_after_failure, 0U);
    } else {
      // Ranges taken before the failure was recorded may finish; the rest
      // are left.
      EXPECT_LT(ranges_after_failure, kRanges / 2) << threads << " threads";
    }
  }
  // A failure of the progress callback stops the work the same way.
  EXPECT_THROW(ParallelFor(
                   1000, 10, 2, [](std::size_t, std::size_t) {},
                   [](std::size_t) { throw std::length_error("no room"); }),
               std::length_error);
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

TEST(ThreadCountTest, NormalisingInPlaceKeepsTheListWhole) {
  // A list with long lines (cut to 4096 units when read) and lines that
  // normalise to nothing, then grown after normalising: the room freed in
  // place is accounted for.
  std::u16string text;
  for (int i = 0; i < 40000; ++i) {
    text += i % 1000 == 0 ? u"http://" + std::u16string(5000, u'x') + u"/"
            : i % 7 == 0  ? std::u16string(u"http://")
                          : u"https://Host" + std::u16string(i % 13, u'a') + u".example/p";
    text += u"\r\n";
  }
  LinkList one(text), several(text);
  NormalizeList(one, {}, 1);
  NormalizeList(several, {}, 5);
  EXPECT_TRUE(several.Text() == one.Text());
  // "http://" and the first 4089 units of the host: all a line read gives.
  EXPECT_TRUE(several.View(0) == std::u16string(4096 - 7, u'x'));
  EXPECT_EQ(several.View(7), u"http://");
  for (int i = 0; i < 20000; ++i) several.Put(i, u"a.much.longer.host.name.than.before.example");
  EXPECT_EQ(several.View(19999), u"a.much.longer.host.name.than.before.example");
  EXPECT_EQ(several.View(20000), one.View(20000));
}

}  // namespace
}  // namespace tessarin
