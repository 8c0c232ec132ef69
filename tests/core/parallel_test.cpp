// Work spread over threads: ParallelFor and RunBeside themselves, and where
// the core starts threads at all: only for work of two grains or more.
// Runs and normalising, whose results must not depend on the number of
// threads, are tested with them (process_test.cpp, normalize_test.cpp).
#include "parallel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "grains.h"
#include "temp_folder.h"
#include "tessarin/classify.h"
#include "tessarin/code_page.h"
#include "tessarin/link_list.h"
#include "tessarin/list_file.h"
#include "tessarin/normalize.h"
#include "tessarin/process.h"
#include "tessarin/report.h"
#include "tessarin/result_files.h"

namespace tessarin {
namespace {

using internal::HelperThreadsStarted;
using internal::ParallelFor;

// How many helper threads `work` starts.
std::uint64_t HelpersOf(const std::function<void()>& work) {
  const std::uint64_t before = HelperThreadsStarted();
  work();
  return HelperThreadsStarted() - before;
}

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
        c.count, c.chunk, 1, c.threads,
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
                     kRanges * 10, 10, 1, threads,
                     [&](std::size_t begin, std::size_t /*end*/) {
                       if (failed) {
                         ++ranges_after_failure;
                         // Slow enough that the rest could not all be done
                         // while the failing thread unwinds, however long a
                         // loaded system keeps it waiting: half of them would
                         // take the other threads some 15 s.
                         std::this_thread::sleep_for(std::chrono::milliseconds(10));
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
                   1000, 10, 1, 2, [](std::size_t, std::size_t) {},
                   [](std::size_t) { throw std::length_error("no room"); }),
               std::length_error);
}

// One thread for every grain of items, up to the threads asked for and no
// more than there are ranges; under two grains, the calling thread alone.
TEST(ParallelForTest, StartsAHelperForEachGrainBeyondTheFirst) {
  struct Case {
    std::size_t count, chunk, grain;
    unsigned threads;
    std::uint64_t helpers;
  };
  for (const Case c : {Case{0, 10, 1, 8, 0}, Case{2, 1, 1000, 8, 0}, Case{1999, 10, 1000, 8, 0},
                       Case{2000, 10, 1000, 8, 1}, Case{5999, 10, 1000, 8, 4},
                       Case{100000, 10, 1000, 4, 3}, Case{100000, 50000, 1000, 8, 1},
                       Case{100000, 10, 0, 3, 2}}) {
    SCOPED_TRACE(::testing::Message() << c.count << " items, chunk " << c.chunk << ", grain "
                                      << c.grain << ", threads " << c.threads);
    std::atomic<std::size_t> done = 0;
    EXPECT_EQ(HelpersOf([&] {
                ParallelFor(
                    c.count, c.chunk, c.grain, c.threads,
                    [&](std::size_t begin, std::size_t end) { done += end - begin; }, {});
              }),
              c.helpers);
    EXPECT_EQ(done, c.count);
  }
}

TEST(ParallelForTest, RunsBesideOnAThreadOfItsOwnAndRethrowsWhatFailed) {
  const std::thread::id caller = std::this_thread::get_id();
  for (const unsigned threads : {1U, 2U}) {
    SCOPED_TRACE(::testing::Message() << threads << " threads");
    std::thread::id beside_on, work_on;
    bool idle_elsewhere = false;
    EXPECT_EQ(HelpersOf([&] {
                internal::RunBeside(
                    threads, [&] { beside_on = std::this_thread::get_id(); },
                    [&] { work_on = std::this_thread::get_id(); },
                    [&] { idle_elsewhere |= std::this_thread::get_id() != caller; });
              }),
              threads - 1);
    EXPECT_EQ(beside_on == caller, threads == 1);
    EXPECT_EQ(work_on, caller);
    EXPECT_FALSE(idle_elsewhere);

    EXPECT_THROW(internal::RunBeside(
                     threads, [] { throw std::length_error("beside"); }, [] {}, {}),
                 std::length_error);
    EXPECT_THROW(internal::RunBeside(
                     threads, [] {}, [] { throw std::range_error("work"); }, {}),
                 std::range_error);
  }
}

// Lists of `lines` lines, hosts of about 30 bytes, for the batch command's
// stages; every tenth host is expected, and as many that the site lacks.
struct BatchLists {
  explicit BatchLists(std::size_t lines) {
    for (std::size_t i = 0; i < lines; ++i) {
      const std::string host = "www.host" + std::to_string(i) + ".example";
      site_bytes += "https://" + host + "/page\r\n";
      if (i % 10 == 0) expected_bytes += host + "\r\nabsent" + std::to_string(i) + ".test\r\n";
    }
  }
  std::string site_bytes, expected_bytes;
};

// A list of two lines runs each stage of the batch command on the calling
// thread alone, whatever the threads asked for; lists of a few grains spread
// every stage. Each stage is run by itself, as the batch command runs it.
TEST(ThreadCountTest, OnlyListsOfSeveralGrainsStartThreads) {
  const CodePage utf8("UTF-8");
  const CodePage cp1251("windows-1251");
  const std::size_t large_lines =
      2 * std::max({internal::kDecodeGrainBytes / 30, internal::kNormalizedListGrainLines,
                    internal::kEncodeGrainLines});
  testing::TempFolder folder;
  for (const std::size_t lines : {std::size_t{2}, large_lines}) {
    const bool large = lines > 2;
    const BatchLists lists(lines);
    ASSERT_TRUE(!large || lists.site_bytes.size() > 2 * internal::kDecodeGrainBytes);
    const LinkList site = DecodeList(lists.site_bytes, utf8, nullptr, 1);
    const LinkList expected = DecodeList(lists.expected_bytes, utf8, nullptr, 1);
    const LinkList normal_site = NormalizedList(site);
    const LinkList normal_expected = NormalizedList(expected);
    const std::string site_cp1251 = EncodeListText(site, cp1251);
    ResultLists results;
    results.white = site;
    results.black = site;

    struct Stage {
      const char* name;
      std::function<void(unsigned threads)> run;
    };
    const Stage stages[] = {
        {"decoding UTF-8", [&](unsigned t) { (void)DecodeList(lists.site_bytes, utf8, nullptr, t); }},
        {"decoding windows-1251",
         [&](unsigned t) { (void)DecodeList(site_cp1251, cp1251, nullptr, t); }},
        {"normalising in place",
         [&](unsigned t) {
           LinkList copy = site;
           NormalizeList(copy, {}, t);
         }},
        {"normalising into a new list", [&](unsigned t) { (void)NormalizedList(site, {}, t); }},
        {"searching", [&](unsigned t) { (void)FindExpected(normal_site, normal_expected, {}, t); }},
        {"making the report",
         [&](unsigned t) { (void)MakeReport(site, normal_site, normal_expected, {}, t); }},
        {"running",
         [&](unsigned t) {
           LinkList s = site, e = expected;
           RunProgress progress;
           (void)ProcessLists(s, e, progress, {.report = RunReport::kRows, .threads = t});
         }},
        {"saving",
         [&](unsigned t) {
           const ResultOption options[] = {{"--white", folder.Path("white.txt")},
                                           {"--black", folder.Path("black.txt")},
                                           {"--report", std::nullopt},
                                           {"--save-site", std::nullopt}};
           std::ostringstream out;
           ResultFiles files(options, out);
           SaveResultLists(files, results, {.code_page = utf8}, t);
         }},
    };
    for (const Stage& stage : stages) {
      SCOPED_TRACE(::testing::Message() << stage.name << ", " << lines << " lines");
      const std::uint64_t helpers = HelpersOf([&] { stage.run(8); });
      if (large) {
        EXPECT_GT(helpers, 0U);
      } else {
        EXPECT_EQ(helpers, 0U);
        EXPECT_EQ(HelpersOf([&] { stage.run(0); }), 0U) << "one thread per core";
      }
    }
  }
}

}  // namespace
}  // namespace tessarin
