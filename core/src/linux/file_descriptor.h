// A file descriptor that closes itself, and whole writes to one.
#ifndef TESSARIN_CORE_SRC_LINUX_FILE_DESCRIPTOR_H_
#define TESSARIN_CORE_SRC_LINUX_FILE_DESCRIPTOR_H_

#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace tessarin::internal {

// Closes a descriptor when it goes out of scope.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() { Close(); }
  [[nodiscard]] int get() const { return fd_; }
  // Returns 0, or the errno of a failed close.
  int Close() {
    const int fd = fd_;
    fd_ = -1;
    return fd >= 0 && ::close(fd) != 0 ? errno : 0;
  }

 private:
  int fd_;
};

// Returns 0 once all of `bytes` is written to `fd`, or the errno of the
// failure.
inline int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

}  // namespace tessarin::internal

#endif  // TESSARIN_CORE_SRC_LINUX_FILE_DESCRIPTOR_H_
