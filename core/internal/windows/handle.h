// A Windows handle that closes itself.
#ifndef TESSARIN_CORE_INTERNAL_WINDOWS_HANDLE_H_
#define TESSARIN_CORE_INTERNAL_WINDOWS_HANDLE_H_

#include <windows.h>

#include <memory>
#include <type_traits>

namespace tessarin::internal {

struct HandleCloser {
  void operator()(HANDLE handle) const { CloseHandle(handle); }
};

// Closes its handle when it goes out of scope. Empty (false) where the open
// that made it failed.
using Handle = std::unique_ptr<std::remove_pointer_t<HANDLE>, HandleCloser>;

// Returns `handle`, as CreateFileW returns it, as a Handle: an empty one for
// INVALID_HANDLE_VALUE, with the last error as the open left it.
inline Handle OwnHandle(HANDLE handle) {
  return Handle(handle == INVALID_HANDLE_VALUE ? nullptr : handle);
}

}  // namespace tessarin::internal

#endif  // TESSARIN_CORE_INTERNAL_WINDOWS_HANDLE_H_
