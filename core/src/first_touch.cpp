#include "first_touch.h"

#include <limits>

#include "grains.h"
#include "parallel.h"

namespace tessarin::internal {
namespace {

constexpr unsigned kNoScope = std::numeric_limits<unsigned>::max();
// The threads that the innermost FirstTouchOnThreads of this thread gives.
thread_local unsigned touch_threads = kNoScope;

// The smallest page of any system the program runs on: touching one byte in
// each is touching them all. Each thread takes a run of huge pages at a time.
constexpr std::size_t kPage = 4096;
constexpr std::size_t kPagesATask = (std::size_t{2} << 20) / kPage;

}  // namespace

FirstTouchOnThreads::FirstTouchOnThreads(unsigned threads) : outer_(touch_threads) {
  touch_threads = threads;
}

FirstTouchOnThreads::~FirstTouchOnThreads() { touch_threads = outer_; }

void TouchFreshBlock(void* block, std::size_t bytes) {
  const std::size_t pages = (bytes + kPage - 1) / kPage;
  // On one thread, the pages are left to be had as the block is filled.
  if (touch_threads == kNoScope ||
      ThreadsWorth(pages, kFirstTouchGrainPages, touch_threads) < 2) {
    return;
  }
  auto* const first = static_cast<volatile char*>(block);
  // The block is all zero: writing a zero into it changes nothing but where
  // its pages are first had.
  ParallelFor(
      pages, kPagesATask, kFirstTouchGrainPages, touch_threads,
      [first](std::size_t begin, std::size_t end) {
        for (std::size_t page = begin; page < end; ++page) first[page * kPage] = 0;
      },
      nullptr);
}

}  // namespace tessarin::internal
