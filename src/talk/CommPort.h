#pragma once
// One serial port: opens and configures the line, reads what arrives on its
// thread manager's thread and hands it to the owner chunk by chunk, and
// writes without waiting. The owner steers reading through the two values
// OnReceive gets by reference: ReadCount (the most the next read may take,
// 1..255) and Paused (stop reading until ResumeReceive).
//
// A line that goes away (adapter unplugged, simulator gone) is seen as a
// hang-up: the port stops polling it, reports it once, and every later write
// fails until the owner reopens it.
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/SerialLine.h"

class TThreadManager;
class TThreadClient;

class TCommPort {
 public:
  using ReceiveHandler = std::function<void(std::string_view chunk, uint8_t& readCount, bool& paused)>;
  static constexpr size_t kWriteQueueLimit = 1 << 20;

  TCommPort() = default;
  virtual ~TCommPort();  // closes an open port
  TCommPort(const TCommPort&) = delete;
  TCommPort& operator=(const TCommPort&) = delete;

  std::string PortName = "COM1";
  uint32_t BaudRate = 9600;
  uint8_t ByteSize = 8;
  uint8_t Parity = 0;
  uint8_t StopBits = 0;
  ReceiveHandler OnReceive;
  // The line is gone; called once on the thread manager's thread.
  std::function<void()> OnHangUp;

  // Raises "TCommPort.OpenPort: port %s is already open", "TCommPort.OpenPort:
  // can't open port %s", "TRsPort.OpenPort: port type error",
  // "TRsPort.OpenPort: problem setting timeouts" or "TRsPort.OpenPort: problem
  // with port settings"; a failed open leaves the port closed.
  void OpenPort(TThreadManager& threadManager);
  void ClosePort();
  bool IsOpen() const;
  bool HungUp() const;

  // Any thread. What the line does not take at once is queued and written in
  // order; raises "TRsPort.Send: an error occured!" (or SendBuffer) when the
  // line refused it.
  void Send(std::string_view frame);
  void SendBuffer(const void* data, size_t count);
  void ResumeReceive();
  bool SetBreak(bool on);

  virtual std::string ClassName() const { return "TCommPort"; }

 private:
  void Write(std::string_view bytes, const char* errorText);
  void OnSignal(short revents);
  void DoReceive(short revents);
  void DrainWrites();
  void UpdateInterest();
  void HangUp();

  platform::SerialLine line_;
  // Its own lock: a writer that must ask for writability may not wait for a receive
  // in progress (whose handler may be waiting for that writer's lock).
  std::mutex clientLock_;
  TThreadClient* client_ = nullptr;
  // Held for the whole of a receive (and by ClosePort): a close never pulls
  // the line away under a running receive. Recursive: OnReceive may close.
  mutable std::recursive_mutex receiveLock_;
  std::mutex pauseLock_;
  std::mutex writeLock_;
  bool paused_ = false;
  bool hungUp_ = false;
  bool writeFailed_ = false;
  uint8_t readCount_ = 1;
  std::string receiveBuffer_;
  std::string writeQueue_;  // bytes the line has not taken yet
  size_t writeOffset_ = 0;
};
