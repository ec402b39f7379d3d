#pragma once
// The drive's message ring (talk command 0x04): fixed-size records in drive
// RAM, written by the drive's own events and by the control socket, read by
// the program with ordinary block reads after three small queries.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "TextUtil.h"

namespace drivesim {

class Drive;

struct MessageRingConfig {
  uint64_t startUnit = 0x006000;
  uint32_t sizeBytes = 0x0400;
  uint32_t msgSize = 16;
  uint8_t info = 1;
};

class MessageRing {
 public:
  // Record IDs the drive writes itself.
  static constexpr uint16_t kPowerOn = 1, kProgramState = 2, kEpochStep = 3, kReset = 4, kParameterWritten = 5,
                            kSectorErased = 6;

  explicit MessageRing(Drive& drive) : drive_(drive) {}

  // Returns an error text and keeps the old layout when the ring does not fit.
  std::string Configure(const MessageRingConfig& config);
  const MessageRingConfig& Config() const { return config_; }

  void Append(uint16_t id, uint16_t value, std::array<uint16_t, 4> ext = {});
  // 0x04: the full answer, refusal included.
  Bytes Query(const Bytes& request);
  // Called with every block read the drive answers; returns what to do once
  // the answer is out (the msg-during-read fault), or nothing.
  std::function<void()> AfterBlockRead(uint64_t byte, uint64_t count);

  // Control socket.
  void Burst(uint32_t count);
  void Clear();
  void EpochStep();
  void AnswerMsgSize(std::optional<uint8_t> size) { answeredSize_ = size; }
  void WriteDuringRead(uint32_t count) { duringRead_ = count; }

  uint32_t Written() const { return written_; }
  uint32_t NextOffset() const { return next_; }

 private:
  uint64_t NowMs() const;
  void Put(uint16_t id, uint16_t value, std::array<uint16_t, 4> ext, uint64_t timeMs);

  Drive& drive_;
  MessageRingConfig config_;
  uint32_t next_ = 0;     // byte offset of the next record
  uint32_t written_ = 0;  // records written since power-up (saturating)
  uint64_t epochOffsetMs_ = 0;
  uint16_t epoch_ = 0;
  std::optional<uint8_t> answeredSize_;
  uint32_t duringRead_ = 0;
  bool duringReadArmed_ = false;
  uint16_t burstValue_ = 0;
};

}  // namespace drivesim
