#pragma once
// Everything the drive writes goes through one queue of whole units (a frame,
// a TP1 reply, raw garbage), so units never interleave and keep their order.
// With a baud rate each byte leaves no earlier than the line could have
// carried it (10 bit times per byte, catching up after a late wake-up like a
// token bucket); a split unit leaves one byte per write, 1 ms apart.
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>

#include "TextUtil.h"

namespace drivesim {

class LineOutput {
 public:
  struct Unit {
    Bytes bytes;
    bool split = false;
    std::function<void()> onWritten;  // after the last byte went to the line
  };

  // byteTimeMs 0 = write at memory speed.
  explicit LineOutput(double byteTimeMs = 0) : byteTimeMs_(byteTimeMs) {}

  void SetFd(int fd) { fd_ = fd; }
  void Enqueue(Unit unit, double nowMs);
  // Drops everything queued (the line hung up); callbacks are not called.
  void Clear();

  enum class Wait { Nothing, Writable, Time };
  struct PumpResult {
    Wait wait = Wait::Nothing;
    double wakeMs = 0;  // with Wait::Time
  };
  // Writes what is due at `nowMs`. Callbacks run from here.
  PumpResult Pump(double nowMs);

 private:
  struct Pending {
    Unit unit;
    size_t written = 0;
    double enqueuedMs = 0;
  };

  int fd_ = -1;
  double byteTimeMs_;
  std::deque<Pending> queue_;
  double lineFreeMs_ = 0;  // when the last byte written has left the line
  double lastWriteMs_ = -1e9;
};

}  // namespace drivesim
