#pragma once
// What the memory plugins share: data handed over in pieces of any
// size is gathered into blocks of 512 bytes of contiguous drive addresses,
// and each block is one transfer. A block goes out when it is full, when the
// next piece does not continue it, or at the end.
#include <cstdint>

#include "loader/LoaderPlugin.h"

class TBasicTalkService;

class TBlockLoaderPlugin : public TLoaderPlugin {
 public:
  static constexpr uint32_t kBlockSize = 512;

  explicit TBlockLoaderPlugin(TBasicTalkService& talk);

  void Open(TCallback callback) override;
  void Close(bool abort) override;
  void PutData(uint32_t address, void* data, bool last, uint32_t length) override;

  virtual bool IsReader() const = 0;

 protected:
  virtual void BeginBlock(uint32_t address) = 0;
  virtual void AddBytes(uint8_t* pointer, uint32_t n) = 0;
  // Starts the block's transfer; its end comes to BlockDone.
  virtual void Flush() = 0;
  // The end of a block transfer with the transfer's result code.
  void BlockDone(uint8_t result);

  TBasicTalkService& talk_;
  uint8_t wordSize_;
  uint8_t addressStep_;

 private:
  void Fill();
  bool BlockReady() const { return buffered_ == kBlockSize || (last_ && buffered_ > 0); }
  void StartFlush();

  uint32_t address_ = 0;  // where the next byte goes on the drive
  uint8_t* pointer_ = nullptr;
  uint32_t remaining_ = 0;
  uint32_t buffered_ = 0;
  bool last_ = false;
};
