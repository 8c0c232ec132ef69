// Work on a range of items spread over several threads, the calling thread
// among them, which alone reports progress: a caller's progress display
// (a window's) is never touched from another thread.
//
// A thread costs something to start and to wait for, and more on a loaded
// machine, where it may wait for a core: each caller names its grain, the
// least work worth a thread of its own, measured for that work (see
// bench/README.md, "Grain sizes"). Work smaller than two grains runs on the
// calling thread alone; larger work gets one thread for every grain, up to
// the threads asked for.
#ifndef TESSARIN_CORE_INTERNAL_PARALLEL_H_
#define TESSARIN_CORE_INTERNAL_PARALLEL_H_

#include <cstddef>
#include <cstdint>
#include <functional>

namespace tessarin::internal {

// Returns `threads` as a count to use: 0 stands for one thread per core this
// process may run on.
[[nodiscard]] unsigned ThreadsToUse(unsigned threads);

// Returns how many threads `work` is worth when each one should have at
// least `grain` of it (in any unit, the same for both): work / grain, at
// least 1 and at most ThreadsToUse(threads).
[[nodiscard]] unsigned ThreadsWorth(std::size_t work, std::size_t grain, unsigned threads);

// Calls work(begin, end) for consecutive ranges of [0, count), at most
// `chunk` items each, on up to ThreadsWorth(count, grain, threads) threads;
// no more threads than there are ranges. Each thread takes the next range as
// it finishes one, so which thread does which range depends on timing:
// `work` must give the same result whatever the order.
//
// `done(items)`, when set, is called on the calling thread only, with the
// number of items finished since its last call: after each range the calling
// thread finishes, and every few milliseconds while it waits for the others.
// Together the calls add up to `count`.
//
// The first exception thrown by `work` or `done` stops the threads from
// taking more ranges and is rethrown once all have stopped.
void ParallelFor(std::size_t count, std::size_t chunk, std::size_t grain, unsigned threads,
                 const std::function<void(std::size_t begin, std::size_t end)>& work,
                 const std::function<void(std::size_t items)>& done);

// Runs `beside` on a thread of its own while the calling thread runs `work`,
// when `threads` is more than 1, calling `idle` (when set) every few
// milliseconds should `work` finish first. Once both are done, rethrows
// what `work` threw, else what `beside` threw. On one thread, or without a
// thread to be had, runs `beside` and then `work` on the calling thread.
void RunBeside(unsigned threads, const std::function<void()>& beside,
               const std::function<void()>& work, const std::function<void()>& idle);

// Returns how many threads ParallelFor and RunBeside have started in this
// process so far, besides the threads that called them.
[[nodiscard]] std::uint64_t HelperThreadsStarted();

}  // namespace tessarin::internal

#endif  // TESSARIN_CORE_INTERNAL_PARALLEL_H_
