#pragma once
// Reads any number of bytes of drive memory in one actor batch, split into
// block reads no larger than the drive's messages allow; the caller then
// takes the bytes in drive address order with ReadData.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "talk/TalkClient.h"

class TGetBlockPattern;
struct TBasicTalkPatterns;

class TBlockReader {
 public:
  static constexpr const char* kClassName = "TBlockReader";

  // client: the program's talk client when none.
  explicit TBlockReader(TTalkClient* client = nullptr);
  TBlockReader(const TBlockReader&) = delete;
  TBlockReader& operator=(const TBlockReader&) = delete;

  void Clear();
  // Raises ".Put: device is not online" and ".Put: data word size error"
  // (a count that is not a whole number of words).
  void Put(TBasicTalkPatterns& talk, uint32_t address, uint32_t count);
  void Execute();
  void Reset();
  // The next n bytes; bytes past what was received are zero.
  std::string ReadData(size_t n);
  bool IsBusy() const;

  std::function<void(TBlockReader&)> OnDone;
  uint8_t Error = 0;
  uint32_t Address = 0;  // the next drive address
  uint32_t Count = 0;    // bytes requested
  uint32_t ChunkMax = 0;
  TTalkActor& Actor() const { return *actor_; }

 private:
  [[noreturn]] void Fail(const char* operation, const std::string& reason) const;
  void CheckIdle(const char* operation) const;
  void Completed();
  void ClearBuffer();

  TPooledActor actor_;
  const TGetBlockPattern* pattern_ = nullptr;  // set by Put
  std::string buffer_;  // received bytes not yet read
  size_t nextRecord_ = 0;
};
