#pragma once
// The 0xA5 frame as the drive receives and sends it:
//   A5, n (body length), checksum (sum of the body modulo 256), n body bytes.
// No escaping: 0xA5 may appear anywhere after the start byte. The receiver
// hunts for 0xA5, takes length and checksum, then exactly n bytes; a frame
// with a wrong checksum or a zero length is dropped and hunting starts again.
#include <cstdint>
#include <span>
#include <vector>

#include "TextUtil.h"

namespace drivesim {

Bytes EncodeRsFrame(std::span<const uint8_t> body);
uint8_t RsChecksum(std::span<const uint8_t> body);

struct RsReceiveEvent {
  enum Kind {
    Frame,        // `bytes` is a request body with a good checksum
    BadChecksum,  // `bytes` is the whole raw frame
    ZeroLength,   // a frame with length 0 ended after its checksum byte
    Garbage,      // `dropped` bytes were skipped while hunting
  };
  Kind kind = Frame;
  Bytes bytes;
  uint64_t dropped = 0;
};

class RsFrameReceiver {
 public:
  static constexpr uint8_t kStart = 0xA5;

  // Feeds received bytes; complete events are appended to `events` in order.
  // A run of skipped bytes is reported when the next start byte ends it.
  void Feed(std::span<const uint8_t> bytes, std::vector<RsReceiveEvent>& events);
  // Reports a run of skipped bytes that no start byte has ended yet.
  void FlushGarbage(std::vector<RsReceiveEvent>& events);
  uint64_t PendingGarbage() const { return garbage_; }
  void Reset();

 private:
  enum class State { Hunt, Length, Checksum, Body };
  State state_ = State::Hunt;
  uint8_t length_ = 0;
  uint8_t checksum_ = 0;
  Bytes body_;
  uint64_t garbage_ = 0;
};

}  // namespace drivesim
