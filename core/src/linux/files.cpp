// Reading list files on Linux: whole regular files as they are when opened,
// pipes and FIFOs to their end, and the system's texts for its errors.
#include <fcntl.h>
#include <linux/magic.h>
#include <poll.h>
#include <sys/statfs.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "file_descriptor.h"
#include "file_reading.h"
#include "tessarin/errors.h"
#include "tessarin/messages.h"
#include "tessarin/list_file.h"
#include "read_waiting.h"

namespace tessarin {
namespace fs = std::filesystem;
using internal::FileDescriptor;

fs::path PathFromArgument(std::string_view text) { return fs::path(text); }

namespace internal {

ssize_t ReadWaiting(int fd, char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t got = ::read(fd, buffer, size);
    if (got >= 0) return got;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return -1;
    pollfd wait{fd, POLLIN, 0};
    if (::poll(&wait, 1, -1) < 0 && errno != EINTR) return -1;
  }
}

// A list file open for reading on Linux.
struct OpenList {
  FileDescriptor descriptor;
};

std::size_t ReadSome(OpenList& file, const fs::path& path, std::span<char> buffer) {
  const ssize_t got = ReadWaiting(file.descriptor.get(), buffer.data(), buffer.size());
  if (got < 0) throw MakeFileError(FileError::Kind::kOpen, path, ErrnoError(errno));
  return static_cast<std::size_t>(got);
}

}  // namespace internal

ByteBuffer ReadListFile(const fs::path& path, ListSource source, unsigned threads) {
  // Without O_NONBLOCK, opening a FIFO waits for its writer.
  const int wait = source == ListSource::kFileOrPipe ? 0 : O_NONBLOCK;
  internal::OpenList list{
      FileDescriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | wait))};
  const FileDescriptor& file = list.descriptor;
  if (file.get() < 0) throw MakeFileError(FileError::Kind::kOpen, path, ErrnoError(errno));
  struct stat status {};
  if (::fstat(file.get(), &status) != 0)
    throw MakeFileError(FileError::Kind::kOpen, path, ErrnoError(errno));
  if (S_ISDIR(status.st_mode))
    throw MakeFileError(FileError::Kind::kOpen, path, ErrnoError(EISDIR));
  const bool pipe = S_ISFIFO(status.st_mode) && source == ListSource::kFileOrPipe;
  if (!S_ISREG(status.st_mode) && !pipe) {
    throw MakeFileError(FileError::Kind::kOpen, path, Text(Message::kNotRegularFile));
  }
  // A regular file is read as it was when opened, even while it grows; only
  // the files of /proc and /sys, which report no size at all, and pipes are
  // read to their end.
  std::size_t limit = static_cast<std::size_t>(status.st_size);
  struct statfs system {};
  if (pipe || (limit == 0 && ::fstatfs(file.get(), &system) == 0 &&
               (system.f_type == PROC_SUPER_MAGIC || system.f_type == SYSFS_MAGIC))) {
    limit = SIZE_MAX;
  }
  // Room for the size the file reports; one byte more for what is read to
  // its end.
  const std::size_t first_size =
      std::min<std::size_t>(limit, static_cast<std::size_t>(status.st_size) + 1);
  return internal::ReadAll(list, path, first_size, limit, threads);
}

}  // namespace tessarin
