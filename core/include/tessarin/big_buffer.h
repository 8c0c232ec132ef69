// Storage for the large buffers that hold a list: its text, its line table,
// the bytes of a file. On Linux, blocks of 1 MiB and more are mapped straight
// from the system and asked for transparent huge pages, which makes filling
// and walking them several times faster than with ordinary 4 KiB pages;
// smaller blocks, every block under AddressSanitizer, and every block on
// Windows (whose heap hands large blocks from fresh pages) come from the
// ordinary heap.
#ifndef TESSARIN_BIG_BUFFER_H_
#define TESSARIN_BIG_BUFFER_H_

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

namespace tessarin {
namespace internal {

// Returns `bytes` of fresh storage; throws std::bad_alloc when there is none.
[[nodiscard]] void* AllocateBig(std::size_t bytes);
// Gives back what AllocateBig(bytes) returned.
void FreeBig(void* block, std::size_t bytes) noexcept;

}  // namespace internal

template <class T>
struct BigAllocator {
  using value_type = T;

  BigAllocator() = default;
  template <class U>
  BigAllocator(const BigAllocator<U>&) noexcept {}  // NOLINT: allocators convert implicitly

  [[nodiscard]] T* allocate(std::size_t n) {
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
    return static_cast<T*>(internal::AllocateBig(n * sizeof(T)));
  }
  void deallocate(T* block, std::size_t n) noexcept { internal::FreeBig(block, n * sizeof(T)); }

  friend bool operator==(const BigAllocator&, const BigAllocator&) { return true; }
};

// UTF-16 text in big storage.
using TextBuffer = std::basic_string<char16_t, std::char_traits<char16_t>, BigAllocator<char16_t>>;
// Bytes in big storage.
using ByteBuffer = std::basic_string<char, std::char_traits<char>, BigAllocator<char>>;
// A vector in big storage.
template <class T>
using BigVector = std::vector<T, BigAllocator<T>>;

}  // namespace tessarin

#endif  // TESSARIN_BIG_BUFFER_H_
