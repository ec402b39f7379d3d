/*
 * Builds and parses the 0xA5-framed byte stream. RsChecksum sums a body modulo 256, EncodeRsFrame
 * lays out start byte, length, checksum and body, and RsFrameReceiver::Feed runs a four-state
 * machine (Hunt, Length, Checksum, Body) over each byte, appending events to the caller's vector.
 * The state, the pending length and checksum, the collected body and the garbage count persist
 * between Feed calls, so a frame may arrive split over any number of chunks. Reset returns to
 * hunting and drops any partial frame or uncounted garbage.
 */
#include "RsFrameReceiver.h"

#include <algorithm>

namespace drivesim {

uint8_t RsChecksum(std::span<const uint8_t> body) {
  uint8_t sum = 0;
  for (uint8_t b : body) sum = static_cast<uint8_t>(sum + b);
  return sum;
}

Bytes EncodeRsFrame(std::span<const uint8_t> body) {
  // Three header bytes precede the body; for example, body {0x10, 0x20} becomes A5 02 30 10 20,
  // since 0x10 + 0x20 = 0x30.
  Bytes frame(3 + body.size());
  frame[0] = RsFrameReceiver::kStart;
  frame[1] = static_cast<uint8_t>(body.size());
  frame[2] = RsChecksum(body);
  std::copy(body.begin(), body.end(), frame.begin() + 3);
  return frame;
}

void RsFrameReceiver::Feed(std::span<const uint8_t> bytes, std::vector<RsReceiveEvent>& events) {
  for (uint8_t b : bytes) {
    switch (state_) {
      case State::Hunt:
        // A start byte ends a garbage run, so its count is reported before anything of the new
        // frame and events stay in wire order.
        if (b == kStart) {
          FlushGarbage(events);
          state_ = State::Length;
        } else {
          ++garbage_;
        }
        break;
      case State::Length:
        length_ = b;
        state_ = State::Checksum;
        break;
      case State::Checksum:
        checksum_ = b;
        body_.clear();
        if (length_ == 0) {
          events.push_back({RsReceiveEvent::ZeroLength, {}, 0});
          state_ = State::Hunt;
        } else {
          state_ = State::Body;
        }
        break;
      case State::Body:
        body_.push_back(b);
        if (body_.size() == length_) {
          if (RsChecksum(body_) == checksum_) {
            events.push_back({RsReceiveEvent::Frame, body_, 0});
          } else {
            // The header is rebuilt from the saved fields so that the logged bytes match what
            // arrived on the line.
            Bytes raw{kStart, length_, checksum_};
            raw.insert(raw.end(), body_.begin(), body_.end());
            events.push_back({RsReceiveEvent::BadChecksum, std::move(raw), 0});
          }
          state_ = State::Hunt;
        }
        break;
    }
  }
}

void RsFrameReceiver::FlushGarbage(std::vector<RsReceiveEvent>& events) {
  if (garbage_ == 0) return;
  events.push_back({RsReceiveEvent::Garbage, {}, garbage_});
  garbage_ = 0;
}

void RsFrameReceiver::Reset() {
  state_ = State::Hunt;
  body_.clear();
  garbage_ = 0;
}

}  // namespace drivesim
