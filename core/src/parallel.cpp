#include "parallel.h"

#include "system.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <future>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace tessarin::internal {
namespace {

// How often the calling thread reports progress while it waits.
constexpr std::chrono::milliseconds kWaitReport{20};

std::atomic<std::uint64_t> helpers_started{0};

// What the threads of one ParallelFor share.
class Ranges {
 public:
  Ranges(std::size_t count, std::size_t chunk) : count_(count), chunk_(chunk) {}

  // Does ranges until none is left or one has failed; returns the items it
  // finished.
  template <class Work>
  std::size_t TakeOne(const Work& work) {
    if (failed_.load(std::memory_order_relaxed)) return 0;
    const std::size_t begin = next_.fetch_add(chunk_, std::memory_order_relaxed);
    if (begin >= count_) return 0;
    const std::size_t end = std::min(count_, begin + chunk_);
    try {
      work(begin, end);
    } catch (...) {
      Fail(std::current_exception());
      return 0;
    }
    return end - begin;
  }

  void Fail(std::exception_ptr error) {
    const std::lock_guard lock(mutex_);
    if (!error_) error_ = std::move(error);
    failed_.store(true, std::memory_order_relaxed);
  }

  // A helper thread's items, and its end.
  void AddDone(std::size_t items) {
    const std::lock_guard lock(mutex_);
    helpers_done_ += items;
  }
  void HelperStopped() {
    {
      const std::lock_guard lock(mutex_);
      ++helpers_stopped_;
    }
    changed_.notify_one();
  }

  // Waits up to kWaitReport for all `helpers` to stop; returns whether they
  // have, and in `items` what they finished since the last call.
  bool WaitForHelpers(unsigned helpers, std::size_t& items) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, kWaitReport, [&] { return helpers_stopped_ == helpers; });
    items = std::exchange(helpers_done_, 0);
    return helpers_stopped_ == helpers;
  }
  // What the helpers finished since the last call.
  std::size_t TakeHelpersDone() {
    const std::lock_guard lock(mutex_);
    return std::exchange(helpers_done_, 0);
  }

  void RethrowFailure() {
    if (error_) std::rethrow_exception(error_);
  }

 private:
  const std::size_t count_;
  const std::size_t chunk_;
  std::atomic<std::size_t> next_{0};
  std::atomic<bool> failed_{false};
  std::mutex mutex_;
  std::condition_variable changed_;
  std::exception_ptr error_;
  std::size_t helpers_done_ = 0;
  unsigned helpers_stopped_ = 0;
};

}  // namespace

unsigned ThreadsToUse(unsigned threads) {
  // The cores are asked for once: every stage of every run asks again.
  static const unsigned cores = CoresAvailable();
  return threads > 0 ? threads : cores;
}

unsigned ThreadsWorth(std::size_t work, std::size_t grain, unsigned threads) {
  const std::size_t grains = work / std::max<std::size_t>(grain, 1);
  return static_cast<unsigned>(
      std::clamp<std::size_t>(grains, 1, std::size_t{ThreadsToUse(threads)}));
}

void ParallelFor(std::size_t count, std::size_t chunk, std::size_t grain, unsigned threads,
                 const std::function<void(std::size_t begin, std::size_t end)>& work,
                 const std::function<void(std::size_t items)>& done) {
  chunk = std::max<std::size_t>(chunk, 1);
  const std::size_t ranges = count / chunk + (count % chunk != 0);
  const auto helpers = static_cast<unsigned>(
      std::min<std::size_t>(ThreadsWorth(count, grain, threads), ranges) - (ranges > 0));
  Ranges shared(count, chunk);
  const auto report = [&](std::size_t items) {
    if (!done || items == 0) return;
    try {
      done(items);
    } catch (...) {
      shared.Fail(std::current_exception());
    }
  };

  std::vector<std::jthread> threads_started;
  threads_started.reserve(helpers);
  for (unsigned h = 0; h < helpers; ++h) {
    try {
      threads_started.emplace_back([&shared, &work] {
        for (std::size_t items; (items = shared.TakeOne(work)) > 0;) shared.AddDone(items);
        shared.HelperStopped();
      });
      helpers_started.fetch_add(1, std::memory_order_relaxed);
    } catch (const std::system_error&) {
      // The system has no thread to spare: the threads started so far, this
      // one among them, do the work.
      break;
    }
  }
  const auto started = static_cast<unsigned>(threads_started.size());
  for (std::size_t items; (items = shared.TakeOne(work)) > 0;) {
    report(items + shared.TakeHelpersDone());
  }
  for (std::size_t items = 0;;) {
    const bool all_stopped = shared.WaitForHelpers(started, items);
    report(items);
    if (all_stopped) break;
  }
  threads_started.clear();
  shared.RethrowFailure();
}

void RunBeside(unsigned threads, const std::function<void()>& beside,
               const std::function<void()>& work, const std::function<void()>& idle) {
  std::future<void> running;
  if (ThreadsToUse(threads) > 1) {
    try {
      running = std::async(std::launch::async, beside);
      helpers_started.fetch_add(1, std::memory_order_relaxed);
    } catch (const std::system_error&) {
      // No thread to spare: run below, on this one.
    }
  }
  if (!running.valid()) beside();
  work();  // should it throw, `running` is waited for on the way out
  if (!running.valid()) return;
  while (running.wait_for(kWaitReport) != std::future_status::ready) {
    if (idle) idle();
  }
  running.get();
}

std::uint64_t HelperThreadsStarted() { return helpers_started.load(std::memory_order_relaxed); }

}  // namespace tessarin::internal
