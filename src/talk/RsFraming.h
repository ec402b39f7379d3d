#pragma once
// The 0xA5 frame of the drive line: start byte, body length (1..255), the sum
// of the body bytes modulo 256, then the body, no escaping. The receiver hunts
// for the start byte, reads the header a byte at a time and then asks the
// port for the whole missing body in one read.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

constexpr uint8_t kRsStartByte = 0xA5;

// The three header bytes for a body of 1..255 bytes.
std::string RsFrameHeader(std::string_view body);
uint8_t RsChecksum(std::string_view bytes);

class TRsReceiver {
 public:
  // Feeds what the port read; returns the count the port should read next.
  uint8_t Feed(std::string_view chunk);
  // Back to hunting for a start byte: a new request makes an unfinished
  // answer worthless, and its bytes must not swallow the next one.
  void Reset();
  uint8_t State() const { return state_; }

  std::function<void(std::string_view body)> OnFrame;
  std::function<void()> OnChecksumError;

 private:
  uint8_t state_ = 0;  // 0 hunt, 1 length, 2 checksum, 3 body
  uint8_t length_ = 0;
  uint8_t checksum_ = 0;
  std::string body_;
};
