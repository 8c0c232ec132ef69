// Reading list files on Windows. A file is opened for reading with
// read-sharing only: other programs may read it meanwhile but not write it,
// and the open fails while one holds it open for writing. Regular files are
// read as they are when opened, pipes to their end.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <memory>
#include <new>

#include "tessarin/errors.h"
#include "tessarin/messages.h"
#include "tessarin/list_file.h"
#include "read_waiting.h"

namespace tessarin {
namespace fs = std::filesystem;
namespace {

// The most ReadFile takes in one call.
constexpr std::size_t kLargestRead = std::size_t{1} << 30;

struct HandleCloser {
  void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using Handle = std::unique_ptr<std::remove_pointer_t<HANDLE>, HandleCloser>;

[[noreturn]] void ThrowOpenError(const fs::path& path, DWORD error) {
  throw MakeFileError(FileError::Kind::kOpen, path, WindowsError(error));
}

// Reads from `file` into `bytes` until `limit` bytes or the end; a broken
// pipe is the end of one.
void ReadUpTo(HANDLE file, const fs::path& path, std::size_t limit, ByteBuffer& bytes) {
  std::size_t filled = 0;
  while (filled < limit) {
    if (filled == bytes.size()) {
      bytes.resize(std::min(limit, std::max<std::size_t>(4096, bytes.size() * 2)));
    }
    DWORD got = 0;
    const auto want = static_cast<DWORD>(std::min(bytes.size() - filled, kLargestRead));
    if (!ReadFile(file, bytes.data() + filled, want, &got, nullptr)) {
      const DWORD error = GetLastError();
      if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) break;
      ThrowOpenError(path, error);
    }
    if (got == 0) break;
    filled += got;
  }
  bytes.resize(filled);
}

}  // namespace

fs::path PathFromArgument(std::string_view text) {
  return fs::path(std::u8string(text.begin(), text.end()));
}

namespace internal {

ssize_t ReadWaiting(int fd, char* buffer, std::size_t size) {
  // Standard input reads the bytes as they are, with no text-mode changes.
  _setmode(fd, _O_BINARY);
  for (;;) {
    const int got = _read(fd, buffer, static_cast<unsigned>(std::min<std::size_t>(size, INT_MAX)));
    if (got >= 0 || errno != EINTR) return got;
  }
}

}  // namespace internal

ByteBuffer ReadListFile(const fs::path& path, ListSource source) {
  Handle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) {
    file.release();
    ThrowOpenError(path, GetLastError());
  }
  const DWORD type = GetFileType(file.get());
  const bool pipe = type == FILE_TYPE_PIPE && source == ListSource::kFileOrPipe;
  if (type != FILE_TYPE_DISK && !pipe) {
    throw MakeFileError(FileError::Kind::kOpen, path, Text(Message::kNotRegularFile));
  }
  std::size_t limit = SIZE_MAX;
  if (!pipe) {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size)) ThrowOpenError(path, GetLastError());
    limit = static_cast<std::size_t>(size.QuadPart);
  }
  ByteBuffer bytes;
  try {
    if (!pipe) bytes.resize(limit);
    ReadUpTo(file.get(), path, limit, bytes);
  } catch (const std::bad_alloc&) {
    throw MakeCapacityError(path);
  } catch (const std::length_error&) {
    throw MakeCapacityError(path);
  }
  return bytes;
}

}  // namespace tessarin
