#pragma once
// The drive's side of the TP1 line protocol, spoken to the gateway:
//   ":" code addrHi addrMid addrLo valueHi valueLo  → drive sends the header sum
//   "!" → the drive executes and answers; "U" or anything else → idle.
// Block writes (0x14 memory, 0x16 flash) then exchange chunks:
//   drive sends ChunkMax hi, lo, sum; per chunk "!" k data → 00 sum;
//   end mark 0x99 → the block is stored → 00.
// 256 "U" bytes in a row bring every state back to idle. Byte-driven and
// free of I/O: each fed byte returns what to send now and, for slow
// operations, what to do and send after a delay.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "Drive.h"
#include "TextUtil.h"

namespace drivesim {

namespace tp1 {
constexpr uint8_t kHeaderStart = 0x3A;  // ':'
constexpr uint8_t kGo = 0x21;           // '!'
constexpr uint8_t kResync = 0x55;       // 'U'
constexpr uint8_t kEndMark = 0x99;
constexpr uint8_t kRefused = 0x15;  // first byte of a refused chunk or block
constexpr int kResyncRun = 256;

constexpr uint8_t kReadWord = 0x00;
constexpr uint8_t kWriteWord = 0x04;
constexpr uint8_t kProgramWord = 0x06;
constexpr uint8_t kErase = 0x08;
constexpr uint8_t kStop = 0x09;
constexpr uint8_t kStart = 0x0C;
constexpr uint8_t kWriteBlock = 0x14;
constexpr uint8_t kProgramBlock = 0x16;
constexpr uint8_t kReset = 0xFF;
}  // namespace tp1

enum class Tp1Fault { HeaderSum, DataSum, ChunkNak, BlockNak, Silent };
constexpr size_t kTp1FaultKinds = 5;
std::optional<Tp1Fault> ParseTp1Fault(std::string_view text);
const char* Tp1FaultName(Tp1Fault fault);

struct Tp1Response {
  Bytes now;         // send at once
  int delayMs = -1;  // >= 0: after the delay, `later` acts and gives the bytes to send
  std::function<Bytes()> later;
  std::function<void()> afterReply;  // once the reply is on its way (reset)
};

class Tp1Link {
 public:
  explicit Tp1Link(Drive& drive);

  // The caller feeds no further byte while a `later` is outstanding.
  Tp1Response Feed(uint8_t byte);
  void ArmFault(Tp1Fault fault, int count) { faults_[static_cast<size_t>(fault)] = count; }
  bool IsIdle() const { return state_ == State::Idle; }
  void Reset();

  // Each finished transaction: its code, and "code address value status" (T1OP).
  std::function<void(uint8_t code, const std::string&)> logOperation;
  // Fault name and the header it hit (FAULT).
  std::function<void(const std::string&)> logFault;

 private:
  enum class State { Idle, Header, AwaitGo, BlockAwait, ChunkLength, ChunkData };

  Tp1Response FeedInState(uint8_t byte);
  Tp1Response Execute();
  Tp1Response FinishBlock();
  bool TakeFault(Tp1Fault fault);
  // Three bytes hi, lo, sum; with a data-sum fault the sum is wrong.
  Bytes WordReply(uint16_t word);
  Bytes FailureReply();
  void LogOperation(uint64_t value, uint8_t statusByte);

  uint32_t Address() const { return (uint32_t{header_[1]} << 16) | (uint32_t{header_[2]} << 8) | header_[3]; }
  uint16_t Value() const { return static_cast<uint16_t>((header_[4] << 8) | header_[5]); }

  Drive& drive_;
  State state_ = State::Idle;
  std::array<uint8_t, 6> header_{};
  size_t headerFill_ = 0;
  int resyncRun_ = 0;
  Bytes block_;
  size_t chunkLength_ = 0;
  Bytes chunk_;
  std::array<int, kTp1FaultKinds> faults_{};
};

}  // namespace drivesim
