// Reading a whole list file: the one loop that each platform's ReadListFile
// runs over the reads its files.cpp makes, and the capacity error for a list
// that does not fit in memory.
#ifndef TESSARIN_CORE_SRC_FILE_READING_H_
#define TESSARIN_CORE_SRC_FILE_READING_H_

#include <cstddef>
#include <filesystem>
#include <new>
#include <span>
#include <stdexcept>

#include "tessarin/big_buffer.h"
#include "tessarin/errors.h"

namespace tessarin::internal {

// A list file open for reading, as each platform's files.cpp opens it and
// defines it.
struct OpenList;

// Reads the next bytes of `file`, the list file at `path`, into `buffer`.
// Returns how many, at least 1, or 0 at the end of the file (or where a
// pipe's writer is gone). Throws FileError (kOpen). Each platform's
// files.cpp defines it.
[[nodiscard]] std::size_t ReadSome(OpenList& file, const std::filesystem::path& path,
                                   std::span<char> buffer);

// Returns what `work` returns; a lack of memory while it runs
// (std::bad_alloc, std::length_error) is thrown as the capacity error of the
// list file at `path`.
template <class Work>
decltype(auto) WithCapacityError(const std::filesystem::path& path, Work&& work) {
  try {
    return work();
  } catch (const std::bad_alloc&) {
    throw MakeCapacityError(path);
  } catch (const std::length_error&) {
    throw MakeCapacityError(path);
  }
}

// Returns the bytes of `file`, the list file at `path`, read to its end but
// no further than `limit` bytes, into a buffer of `first_size` bytes at
// first that doubles as it fills; the first buffer's pages are touched on up
// to `threads` threads (see FirstTouchOnThreads). Throws what ReadSome
// throws, and CapacityError when the bytes do not fit in memory.
[[nodiscard]] ByteBuffer ReadAll(OpenList& file, const std::filesystem::path& path,
                                 std::size_t first_size, std::size_t limit, unsigned threads);

}  // namespace tessarin::internal

#endif  // TESSARIN_CORE_SRC_FILE_READING_H_
