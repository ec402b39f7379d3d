#pragma once
// The block plugins of the loader service: "WriteMemory" and "WriteFlash"
// send each gathered block with a block writer, "ReadMemory" fills the
// client's buffers from one block read per block.
#include <cstdint>
#include <vector>

#include "loader/BlockLoaderPlugin.h"
#include "talk/BlockReader.h"
#include "talk/BlockWriter.h"

class TMemoryWriterPlugin final : public TBlockLoaderPlugin {
 public:
  enum TMode : uint8_t { wmMemory = 0, wmFlash = 1 };

  TMemoryWriterPlugin(TBasicTalkService& talk, TMode mode);
  const char* ClassName() const override { return "TMemoryWriterPlugin"; }
  bool IsReader() const override { return false; }
  TMode Mode() const { return mode_; }

 private:
  void BeginBlock(uint32_t address) override;
  void AddBytes(uint8_t* pointer, uint32_t n) override;
  void Flush() override;

  TBlockWriter writer_;
  TMode mode_;
};

class TMemoryReaderPlugin final : public TBlockLoaderPlugin {
 public:
  explicit TMemoryReaderPlugin(TBasicTalkService& talk);
  const char* ClassName() const override { return "TMemoryReaderPlugin"; }
  bool IsReader() const override { return true; }

 private:
  struct TDestination {
    uint8_t* pointer;
    uint32_t length;
  };
  void BeginBlock(uint32_t address) override;
  // Contiguous pieces of one block may go to different buffers of the
  // client, each filled in turn from the one read.
  void AddBytes(uint8_t* pointer, uint32_t n) override;
  void Flush() override;
  void Read(TBlockReader& reader);

  TBlockReader reader_;
  uint32_t blockAddress_ = 0;
  uint32_t blockLength_ = 0;
  std::vector<TDestination> destinations_;
};
