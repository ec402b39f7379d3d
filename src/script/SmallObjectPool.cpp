#include "script/SmallObjectPool.h"

#include <atomic>
#include <mutex>
#include <new>

namespace slmemory {
namespace {

std::atomic<int64_t> g_chunkCount{0};

}  // namespace

#if SL_POOL_DISABLED

bool PoolEnabled() { return false; }
void* Allocate(size_t size) { return ::operator new(size); }
void Free(void* block, size_t) noexcept { ::operator delete(block); }

#else

namespace {

constexpr size_t kChunkSize = 64 * 1024;
constexpr size_t kGranule = 16;
constexpr size_t kClassCount = kLargestPooledSize / kGranule;

struct FreeBlock {
  FreeBlock* next;
};

struct Heap;

// A chunk serves one size class of one heap; its header sits at its start,
// so a block finds its chunk by rounding its address down.
struct Chunk {
  Heap* owner;
  size_t blockSize;
  size_t classIndex;
  size_t live = 0;         // blocks handed out
  FreeBlock* free = nullptr;  // blocks given back
  char* bump;              // never handed out before, up to the chunk's end
  Chunk* prev = nullptr;   // in the heap's list of chunks with room
  Chunk* next = nullptr;
  bool listed = false;

  char* End() { return reinterpret_cast<char*>(this) + kChunkSize; }
  bool HasRoom() { return free || bump + blockSize <= End(); }
};

constexpr size_t kHeaderSize = (sizeof(Chunk) + kGranule - 1) / kGranule * kGranule;

struct Heap {
  Chunk* withRoom[kClassCount] = {};  // lists of chunks that can serve a block
  std::mutex foreignLock;
  FreeBlock* foreign = nullptr;  // blocks other threads freed, not yet given back
  std::atomic<bool> hasForeign{false};

  void Link(Chunk* chunk) {
    Chunk*& head = withRoom[chunk->classIndex];
    chunk->prev = nullptr;
    chunk->next = head;
    if (head) head->prev = chunk;
    head = chunk;
    chunk->listed = true;
  }
  void Unlink(Chunk* chunk) {
    if (chunk->prev)
      chunk->prev->next = chunk->next;
    else
      withRoom[chunk->classIndex] = chunk->next;
    if (chunk->next) chunk->next->prev = chunk->prev;
    chunk->prev = chunk->next = nullptr;
    chunk->listed = false;
  }

  Chunk* NewChunk(size_t classIndex) {
    void* memory = ::operator new(kChunkSize, std::align_val_t(kChunkSize));
    g_chunkCount.fetch_add(1, std::memory_order_relaxed);
    auto* chunk = new (memory) Chunk{};
    chunk->owner = this;
    chunk->classIndex = classIndex;
    chunk->blockSize = (classIndex + 1) * kGranule;
    chunk->bump = reinterpret_cast<char*>(chunk) + kHeaderSize;
    Link(chunk);
    return chunk;
  }

  void* Allocate(size_t classIndex) {
    Chunk* chunk = withRoom[classIndex];
    if (!chunk) {
      if (hasForeign.load(std::memory_order_acquire)) TakeBackForeign();
      chunk = withRoom[classIndex];
      if (!chunk) chunk = NewChunk(classIndex);
    }
    void* block;
    if (chunk->free) {
      block = chunk->free;
      chunk->free = chunk->free->next;
    } else {
      block = chunk->bump;
      chunk->bump += chunk->blockSize;
    }
    ++chunk->live;
    if (!chunk->HasRoom()) Unlink(chunk);
    return block;
  }

  void FreeOwn(Chunk* chunk, void* block) {
    auto* freed = static_cast<FreeBlock*>(block);
    freed->next = chunk->free;
    chunk->free = freed;
    --chunk->live;
    if (!chunk->listed) Link(chunk);
    // An empty chunk goes back unless it is the only one of its class.
    if (chunk->live == 0 && (chunk->prev || chunk->next)) {
      Unlink(chunk);
      chunk->~Chunk();
      ::operator delete(static_cast<void*>(chunk), std::align_val_t(kChunkSize));
      g_chunkCount.fetch_sub(1, std::memory_order_relaxed);
    }
  }

  void FreeForeign(void* block) {
    std::lock_guard lock(foreignLock);
    auto* freed = static_cast<FreeBlock*>(block);
    freed->next = foreign;
    foreign = freed;
    hasForeign.store(true, std::memory_order_release);
  }

  void TakeBackForeign() {
    FreeBlock* blocks;
    {
      std::lock_guard lock(foreignLock);
      blocks = foreign;
      foreign = nullptr;
      hasForeign.store(false, std::memory_order_release);
    }
    while (blocks) {
      FreeBlock* next = blocks->next;
      FreeOwn(ChunkOf(blocks), blocks);
      blocks = next;
    }
  }

  static Chunk* ChunkOf(void* block) {
    return reinterpret_cast<Chunk*>(reinterpret_cast<uintptr_t>(block) & ~(uintptr_t{kChunkSize} - 1));
  }
};

// Each thread's heap lives as long as the process: objects it made may be
// freed after the thread has ended.
Heap& ThisThreadHeap() {
  thread_local Heap* heap = new Heap;
  return *heap;
}

}  // namespace

bool PoolEnabled() { return true; }

void* Allocate(size_t size) {
  if (size == 0 || size > kLargestPooledSize) return ::operator new(size);
  return ThisThreadHeap().Allocate((size - 1) / kGranule);
}

void Free(void* block, size_t size) noexcept {
  if (!block) return;
  if (size == 0 || size > kLargestPooledSize) {
    ::operator delete(block);
    return;
  }
  Heap& heap = ThisThreadHeap();
  Chunk* chunk = Heap::ChunkOf(block);
  if (chunk->owner == &heap) {
    heap.FreeOwn(chunk, block);
  } else {
    chunk->owner->FreeForeign(block);
  }
}

#endif

int64_t ChunkCount() { return g_chunkCount.load(std::memory_order_relaxed); }

}  // namespace slmemory
