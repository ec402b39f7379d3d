#pragma once
// Writes any number of bytes to drive memory or flash in one actor batch:
// the bytes fill a send buffer, and every full buffer becomes one block
// write no larger than the drive's messages allow.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "talk/TalkClient.h"

class TSetBlockPattern;
struct TBasicTalkPatterns;

class TBlockWriter {
 public:
  static constexpr const char* kClassName = "TBlockWriter";

  explicit TBlockWriter(TTalkClient* client = nullptr);
  TBlockWriter(const TBlockWriter&) = delete;
  TBlockWriter& operator=(const TBlockWriter&) = delete;

  void Clear();
  // Block writes to flash (0x32) or to memory (0x31) from `address` on.
  void Put(TBasicTalkPatterns& talk, uint32_t address, bool toFlash);
  void PutData(std::string_view bytes);
  // Sends what is buffered and every block so far.
  void Execute();
  bool IsBusy() const;

  std::function<void(TBlockWriter&)> OnDone;
  uint8_t Error = 0;
  uint32_t Address = 0;  // where the next block goes
  bool ToFlash = false;
  uint32_t ChunkMax = 0;
  uint32_t Total = 0;  // bytes accepted
  TTalkActor& Actor() const { return *actor_; }

 private:
  [[noreturn]] void Fail(const char* operation, const std::string& reason) const;
  void CheckIdle(const char* operation) const;
  void PutSendBuffer();
  void Completed();

  TPooledActor actor_;
  const TSetBlockPattern* pattern_ = nullptr;  // set by Put
  std::string buffer_;
};
