// Work spread over threads: ParallelFor itself. Runs and normalising, whose
// results must not depend on the number of threads, are tested with them
// (process_test.cpp, normalize_test.cpp).
#include "parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <stdexcept>
#include <thread>
#include <vector>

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

}  // namespace
}  // namespace tessarin
