// Fresh memory costs most the first time each of its pages is touched: the
// system clears the page then, and on a virtual machine the host may have to
// find it first. A buffer filled by one thread waits for every page in turn;
// touched first on several threads, its pages are had side by side.
//
//   {
//     const internal::FirstTouchOnThreads touch(threads);
//     text.assign(size, u'\0');  // a fresh block, its pages touched on `threads` threads
//   }
#ifndef TESSARIN_CORE_INTERNAL_FIRST_TOUCH_H_
#define TESSARIN_CORE_INTERNAL_FIRST_TOUCH_H_

#include <cstddef>

namespace tessarin::internal {

// While an object of this class lives on a thread, each block that
// AllocateBig maps fresh from the system on that thread has its pages touched
// on up to `threads` threads (0: one per core; see ThreadsToUse) before it is
// handed out. Only for blocks that are filled whole right away: every page
// of the block is made resident.
class FirstTouchOnThreads {
 public:
  explicit FirstTouchOnThreads(unsigned threads);
  ~FirstTouchOnThreads();
  FirstTouchOnThreads(const FirstTouchOnThreads&) = delete;
  FirstTouchOnThreads& operator=(const FirstTouchOnThreads&) = delete;

 private:
  unsigned outer_;
};

// Touches every page of `block`, `bytes` of fresh memory that the system
// mapped all zero, on the threads that the innermost FirstTouchOnThreads of
// this thread gives, one for every kFirstTouchGrainPages pages (grains.h);
// does nothing where none lives, or where the block is worth one thread
// only.
void TouchFreshBlock(void* block, std::size_t bytes);

}  // namespace tessarin::internal

#endif  // TESSARIN_CORE_INTERNAL_FIRST_TOUCH_H_
