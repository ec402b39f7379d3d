/*
 * Drains the unit queue from the front. Each pass writes as many bytes of the front unit as the
 * baud budget and the split rule allow. A unit's callback runs only after its last byte is
 * written, and before the next unit starts. Pump returns why it stopped: a time to wake, a wait
 * for the fd to be writable, or nothing left to do.
 */
#include "LineOutput.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>

namespace drivesim {

namespace {

// The minimum time between the single-byte writes of a split unit.
constexpr double kSplitGapMs = 1.0;

}  // namespace

void LineOutput::Enqueue(Unit unit, double nowMs) { queue_.push_back({std::move(unit), 0, nowMs}); }

void LineOutput::Clear() { queue_.clear(); }

LineOutput::PumpResult LineOutput::Pump(double nowMs) {
  while (!queue_.empty()) {
    Pending& p = queue_.front();
    const size_t remaining = p.unit.bytes.size() - p.written;
    if (remaining > 0) {
      // Without a line, bytes stay queued and there is no wake-up to ask for.
      if (fd_ < 0) return {};
      size_t allowed = remaining;
      double due = nowMs;
      double start = 0;
      if (byteTimeMs_ > 0) {
        // Byte credit counts from the later of two times: when the line went free and when the
        // unit was queued. Idle time before enqueueing is therefore not banked. For example, with
        // 1 ms per byte, the line free at 100, the unit queued at 105 and now at 108.5, floor(3.5)
        // gives 3 bytes.
        start = std::max(lineFreeMs_, p.enqueuedMs);
        // A byte may go once its ten bit times have passed on the line.
        const double fits = std::floor((nowMs - start) / byteTimeMs_ + 1e-9);
        if (fits < 1) due = start + byteTimeMs_;
        allowed = std::min(allowed, static_cast<size_t>(std::max(0.0, fits)));
      }
      if (p.unit.split) {
        due = std::max(due, lastWriteMs_ + kSplitGapMs);
        allowed = std::min<size_t>(allowed, 1);
      }
      if (due > nowMs || allowed == 0) return {Wait::Time, due};
      const ssize_t n = ::write(fd_, p.unit.bytes.data() + p.written, allowed);
      if (n < 0) {
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return {Wait::Writable, 0};
        // The line is gone; whatever was queued for it is lost with it.
        queue_.clear();
        return {};
      }
      p.written += static_cast<size_t>(n);
      lastWriteMs_ = nowMs;
      // The line-free time advances from `start` by the bytes actually written, not from `now`. A
      // late wake-up can therefore catch up in one larger write.
      if (byteTimeMs_ > 0) lineFreeMs_ = start + static_cast<double>(n) * byteTimeMs_;
      // A short write means the fd is full, so Pump waits for it to become writable.
      if (static_cast<size_t>(n) < allowed) return {Wait::Writable, 0};
      if (p.written < p.unit.bytes.size()) continue;
    }
    // The callback is moved out before pop_front destroys `p`. It runs once the finished unit has
    // left the queue.
    auto done = std::move(p.unit.onWritten);
    queue_.pop_front();
    if (done) done();
  }
  return {};
}

}  // namespace drivesim
