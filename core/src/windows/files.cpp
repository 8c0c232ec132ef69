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

#include "file_reading.h"
#include "windows/handle.h"
#include "tessarin/errors.h"
#include "tessarin/messages.h"
#include "tessarin/list_file.h"
#include "read_waiting.h"

namespace tessarin {
namespace fs = std::filesystem;
namespace {

// The most ReadFile takes in one call.
constexpr std::size_t kLargestRead = std::size_t{1} << 30;

[[noreturn]] void ThrowOpenError(const fs::path& path, DWORD error) {
  throw MakeFileError(FileError::Kind::kOpen, path, WindowsError(error));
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

// A list file open for reading on Windows.
struct OpenList {
  Handle handle;
};

std::size_t ReadSome(OpenList& file, const fs::path& path, std::span<char> buffer) {
  DWORD got = 0;
  const auto want = static_cast<DWORD>(std::min(buffer.size(), kLargestRead));
  if (!ReadFile(file.handle.get(), buffer.data(), want, &got, nullptr)) {
    const DWORD error = GetLastError();
    // A broken pipe is the end of one.
    if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return 0;
    ThrowOpenError(path, error);
  }
  return got;
}

}  // namespace internal

ByteBuffer ReadListFile(const fs::path& path, ListSource source, unsigned threads) {
  internal::OpenList list{
      internal::OwnHandle(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr))};
  const internal::Handle& file = list.handle;
  if (!file) ThrowOpenError(path, GetLastError());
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
  // Room for the size the file reports; a pipe's grows as it is read.
  return internal::ReadAll(list, path, pipe ? 0 : limit, limit, threads);
}

}  // namespace tessarin
