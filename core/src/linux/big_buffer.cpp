#include "tessarin/big_buffer.h"

#include <sys/mman.h>

#include <new>

#include "first_touch.h"

namespace tessarin::internal {
namespace {

constexpr std::size_t kMappedFrom = std::size_t{1} << 20;
constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::size_t MappedSize(std::size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }

}  // namespace

// Under AddressSanitizer everything comes from the heap, where it is checked.
// GCC says so with __SANITIZE_ADDRESS__, clang with __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define TESSARIN_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TESSARIN_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(TESSARIN_ADDRESS_SANITIZER)
constexpr bool kMapBlocks = false;
#else
constexpr bool kMapBlocks = true;
#endif

void* AllocateBig(std::size_t bytes) {
  if (!kMapBlocks || bytes < kMappedFrom) return ::operator new(bytes);
  const std::size_t size = MappedSize(bytes);
  void* block = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) throw std::bad_alloc();
  ::madvise(block, size, MADV_HUGEPAGE);  // a hint: without huge pages it merely runs slower
  TouchFreshBlock(block, bytes);
  return block;
}

void FreeBig(void* block, std::size_t bytes) noexcept {
  if (!kMapBlocks || bytes < kMappedFrom) {
    ::operator delete(block);
  } else {
    ::munmap(block, MappedSize(bytes));
  }
}

}  // namespace tessarin::internal
