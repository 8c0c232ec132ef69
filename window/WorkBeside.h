// Work too long to hold up the window's thread: it runs on a thread of its
// own while the window's thread goes on handling its events, so that the
// window repaints, resizes and takes the held close while a run reads its
// lists or makes the text of its result boxes.
//
//   std::future<RunInput> reading = StartBeside([&] { return ReadRunInput(...); });
//   RunInput input = AwaitHandlingEvents(reading, [&] { view.HandlePendingEvents(); });
#ifndef TESSARIN_WINDOW_WORKBESIDE_H_
#define TESSARIN_WINDOW_WORKBESIDE_H_

#include <chrono>
#include <exception>
#include <functional>
#include <future>
#include <system_error>
#include <type_traits>

namespace tessarin::window {

// The window handles its events at least this often while a run is busy.
inline constexpr std::chrono::milliseconds kEventInterval(15);

// Starts `work` on a thread of its own and returns its result to come. With
// no thread to be had, runs it here at once instead.
template <typename Work>
[[nodiscard]] std::future<std::invoke_result_t<Work&>> StartBeside(Work work) {
  using Result = std::invoke_result_t<Work&>;
  try {
    return std::async(std::launch::async, work);
  } catch (const std::system_error&) {
    // No thread to spare: done on this one, the window waiting meanwhile.
  }
  std::promise<Result> done;
  try {
    if constexpr (std::is_void_v<Result>) {
      work();
      done.set_value();
    } else {
      done.set_value(work());
    }
  } catch (...) {
    done.set_exception(std::current_exception());
  }
  return done.get_future();
}

// Waits for `result`, calling `handle_events` every kEventInterval until it
// is there; returns it, or rethrows what the work threw. Should
// `handle_events` throw, the work is still waited for, so that nothing it
// uses is gone while it runs.
template <typename Result>
Result AwaitHandlingEvents(std::future<Result>& result,
                           const std::function<void()>& handle_events) {
  try {
    while (result.wait_for(kEventInterval) != std::future_status::ready) handle_events();
  } catch (...) {
    result.wait();
    throw;
  }
  return result.get();
}

}  // namespace tessarin::window

#endif  // TESSARIN_WINDOW_WORKBESIDE_H_
