#pragma once
// The TP1 gateway: serves talk requests to a drive that speaks only the older
// TP1 protocol. It answers the login itself, turns each memory command into
// TP1 transactions (header, header sum, data and data sum, chunked block
// writes with their acknowledgements) and builds the talk response from the
// drive's answers. Requests come from a worker task, bytes from the port's
// thread; one lock guards the whole transaction state.
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

class TTp1Gateway {
 public:
  // Writes to the drive; may raise (the request then fails with 0xFF).
  std::function<void(std::string_view bytes)> SendLine;
  // A finished (or pending) talk response for the driver's task.
  std::function<void(std::string_view response)> Post;
  std::function<void(std::string_view text)> Warning;

  // Never raises: every failure becomes the response [command, 0xFF].
  void Request(std::string_view request);
  void Feed(std::string_view bytes);
  void Reset();

  bool Busy() const;
  uint8_t LinkState() const;

  static const std::string& Identification();  // the login answer, 34 bytes

 private:
  void Translate();
  void SendHeader(uint8_t code, uint32_t address, uint16_t value);
  void FeedByte(uint8_t b);
  void Finish();
  void ReadNextWord();
  void SendNextChunk();
  void FinishBlockWrite();
  void Fail();
  void PostResponse();
  void PostPending();
  uint8_t Command() const { return static_cast<uint8_t>(response_[0]); }

  mutable std::mutex lock_;
  bool busy_ = false;
  std::string request_;
  std::string response_;
  uint8_t linkState_ = 0;
  uint8_t headerSum_ = 0;
  uint8_t dataSum_ = 0;
  uint8_t dataHi_ = 0;
  uint8_t dataLo_ = 0;
  uint32_t address_ = 0;  // 24 bits
  uint8_t blockCount_ = 0;
  std::string block_;
  size_t blockPos_ = 1;
  uint16_t chunkMax_ = 0;
  uint8_t chunkSum_ = 0;
};
