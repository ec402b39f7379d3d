#pragma once
// Memory for script objects. A decoded configuration or recording is
// millions of small objects made and freed together; carving them from
// 64 KiB chunks per size class (one set per thread, no locks on the thread
// that owns a chunk) keeps them close in memory and costs a few instructions
// where the general allocator costs hundreds. A chunk whose objects are all
// gone is returned, so memory does not stay with the pool after a large
// document is released. Objects freed by another thread than the one that
// made them are handed back to it under a lock.
//
// Builds with AddressSanitizer use the general allocator, so the sanitizer
// sees every object.
#include <cstddef>
#include <cstdint>

#if defined(__SANITIZE_ADDRESS__)
#define SL_POOL_DISABLED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SL_POOL_DISABLED 1
#endif
#endif

namespace slmemory {

#if SL_POOL_DISABLED
constexpr bool kPoolEnabled = false;
#else
constexpr bool kPoolEnabled = true;
#endif

// Blocks up to this size come from the pool; larger ones from operator new.
constexpr size_t kLargestPooledSize = 256;

void* Allocate(size_t size);
// size must be the size given to Allocate.
void Free(void* block, size_t size) noexcept;

// False in builds that leave all blocks to the general allocator.
bool PoolEnabled();
// Chunks held by all threads' pools (for tests and measurements).
int64_t ChunkCount();

}  // namespace slmemory
