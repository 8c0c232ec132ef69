// Work done beside the window's events: the events are handled while it
// runs, its result or failure comes back, and nothing it uses goes away
// while it still runs.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

#include "WorkBeside.h"

namespace tessarin::window {
namespace {

// Long enough for any machine, however loaded, to get to the next step.
constexpr auto kPatience = std::chrono::seconds(30);

// Waits until `ready` holds, or kPatience has passed; returns whether it held.
template <typename Ready>
bool WaitUntil(const Ready& ready) {
  const auto give_up = std::chrono::steady_clock::now() + kPatience;
  while (!ready()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

TEST(WorkBesideTest, EventsAreHandledWhileTheWorkRuns) {
  std::atomic<int> turns = 0;
  std::future<int> work =
      StartBeside([&] { return WaitUntil([&] { return turns >= 3; }) ? 42 : 0; });
  EXPECT_EQ(AwaitHandlingEvents(work, [&] { ++turns; }), 42);
  EXPECT_GE(turns, 3);
}

TEST(WorkBesideTest, TheWorksFailureComesBack) {
  std::future<void> work = StartBeside([] { throw std::runtime_error("no such file"); });
  EXPECT_THROW(AwaitHandlingEvents(work, [] {}), std::runtime_error);
}

TEST(WorkBesideTest, AFailureWhileHandlingEventsWaitsForTheWork) {
  std::atomic<bool> handled = false;
  std::atomic<bool> finished = false;
  std::future<void> work = StartBeside([&] {
    WaitUntil([&] { return handled.load(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    finished = true;
  });
  try {
    AwaitHandlingEvents(work, [&] {
      handled = true;
      throw std::logic_error("a handler failed");
    });
    ADD_FAILURE() << "the handler's failure was lost";
  } catch (const std::logic_error&) {
    EXPECT_TRUE(finished) << "the work was still running";
  }
}

}  // namespace

}  // namespace tessarin::window
