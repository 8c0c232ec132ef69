#include "file_reading.h"

#include <algorithm>

#include "first_touch.h"

namespace tessarin::internal {

ByteBuffer ReadAll(OpenList& file, const std::filesystem::path& path, std::size_t first_size,
                   std::size_t limit, unsigned threads) {
  return WithCapacityError(path, [&] {
    ByteBuffer bytes;
    {
      // As large as the file was: filled whole.
      const FirstTouchOnThreads touch(threads);
      bytes.resize(first_size);
    }
    std::size_t filled = 0;
    while (filled < limit) {
      if (filled == bytes.size()) {
        bytes.resize(std::min(limit, std::max<std::size_t>(4096, bytes.size() * 2)));
      }
      const std::size_t got =
          ReadSome(file, path, std::span<char>(bytes.data() + filled, bytes.size() - filled));
      if (got == 0) break;
      filled += got;
    }
    bytes.resize(filled);
    return bytes;
  });
}

}  // namespace tessarin::internal
