// Reading a descriptor that may be a pipe, waiting for its writer: what the
// list reader does on Linux and the batch command does with standard input.
// Each platform's files.cpp defines it.
#ifndef TESSARIN_CORE_INTERNAL_READ_WAITING_H_
#define TESSARIN_CORE_INTERNAL_READ_WAITING_H_

#include <sys/types.h>

#include <cstddef>

namespace tessarin::internal {

// Reads up to `size` bytes from `fd` into `buffer`, waiting for data where
// the descriptor does not (O_NONBLOCK). Returns how many, 0 at the end of
// the file, or -1 with errno set.
[[nodiscard]] ssize_t ReadWaiting(int fd, char* buffer, std::size_t size);

}  // namespace tessarin::internal

#endif  // TESSARIN_CORE_INTERNAL_READ_WAITING_H_
