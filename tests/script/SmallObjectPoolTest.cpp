// The small-object pool behind script objects: blocks stay intact while in
// use, empty chunks go back, and blocks freed on another thread return to
// their owner.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <thread>
#include <utility>
#include <vector>

#include "script/SmallObjectPool.h"

namespace {

struct Block {
  unsigned char* memory;
  size_t size;
  unsigned char mark;
};

Block Take(size_t size, unsigned char mark) {
  auto* memory = static_cast<unsigned char*>(slmemory::Allocate(size));
  std::fill(memory, memory + size, mark);
  return {memory, size, mark};
}

bool Intact(const Block& block) {
  return std::all_of(block.memory, block.memory + block.size,
                     [&](unsigned char byte) { return byte == block.mark; });
}

TEST(SmallObjectPoolTest, BlocksStayIntactAndEmptyChunksGoBack) {
  const int64_t before = slmemory::ChunkCount();
  std::mt19937 random(3);
  std::vector<Block> live;
  for (int i = 0; i < 30000; ++i)
    live.push_back(Take(8 + static_cast<size_t>(i * 37 % 300), static_cast<unsigned char>(i)));
  std::shuffle(live.begin(), live.end(), random);
  for (size_t i = 0; i < live.size() / 2; ++i) slmemory::Free(live[i].memory, live[i].size);
  live.erase(live.begin(), live.begin() + static_cast<std::ptrdiff_t>(live.size() / 2));
  for (int i = 0; i < 15000; ++i) live.push_back(Take(16 + static_cast<size_t>(i % 200), static_cast<unsigned char>(i * 7)));
  const int64_t peak = slmemory::ChunkCount();
  for (const Block& block : live) ASSERT_TRUE(Intact(block));
  for (const Block& block : live) slmemory::Free(block.memory, block.size);
  if (!slmemory::PoolEnabled()) GTEST_SKIP() << "the general allocator serves this build";
  EXPECT_GT(peak - before, 16);
  // At most the one chunk per size class that is kept for the next object.
  EXPECT_LE(slmemory::ChunkCount() - before, 16);
}

TEST(SmallObjectPoolTest, BlocksFreedOnAnotherThreadReturnToTheirOwner) {
  const int64_t before = slmemory::ChunkCount();
  for (int round = 0; round < 5; ++round) {
    std::vector<Block> blocks;
    for (int i = 0; i < 5000; ++i) blocks.push_back(Take(48, static_cast<unsigned char>(round)));
    std::thread([&] {
      for (const Block& block : blocks) slmemory::Free(block.memory, block.size);
    }).join();
  }
  // The owner takes the blocks back when it next needs room.
  std::vector<Block> again;
  for (int i = 0; i < 5000; ++i) again.push_back(Take(48, 9));
  for (const Block& block : again) ASSERT_TRUE(Intact(block));
  for (const Block& block : again) slmemory::Free(block.memory, block.size);
  EXPECT_LE(slmemory::ChunkCount() - before, 2) << "foreign frees were not reused";
}

}  // namespace
