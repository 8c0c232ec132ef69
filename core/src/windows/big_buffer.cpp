#include "tessarin/big_buffer.h"

#include <new>

namespace tessarin::internal {

// Windows hands large blocks of the heap straight from fresh pages, so
// nothing is gained by asking for them apart.
void* AllocateBig(std::size_t bytes) { return ::operator new(bytes); }

void FreeBig(void* block, std::size_t) noexcept { ::operator delete(block); }

}  // namespace tessarin::internal
