// Work on a range of items spread over several threads, the calling thread
// among them, which alone reports progress: a caller's progress display
// (a window's) is never touched from another thread.
#ifndef TESSARIN_SRC_PARALLEL_H_
#define TESSARIN_SRC_PARALLEL_H_

#include <cstddef>
#include <functional>

namespace tessarin::internal {

// Returns `threads` as a count to use: 0 stands for one thread per core this
// process may run on.
[[nodiscard]] unsigned ThreadsToUse(unsigned threads);

// Calls work(begin, end) for consecutive ranges of [0, count), at most
// `chunk` items each, on up to ThreadsToUse(threads) threads; no more
// threads than there are ranges. Each thread takes the next range as it
// finishes one, so which thread does which range depends on timing: `work`
// must give the same result whatever the order.
//
// `done(items)`, when set, is called on the calling thread only, with the
// number of items finished since its last call: after each range the calling
// thread finishes, and every few milliseconds while it waits for the others.
// Together the calls add up to `count`.
//
// The first exception thrown by `work` or `done` stops the threads from
// taking more ranges and is rethrown once all have stopped.
void ParallelFor(std::size_t count, std::size_t chunk, unsigned threads,
                 const std::function<void(std::size_t begin, std::size_t end)>& work,
                 const std::function<void(std::size_t items)>& done);

}  // namespace tessarin::internal

#endif  // TESSARIN_SRC_PARALLEL_H_
