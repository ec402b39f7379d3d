#pragma once
// The port driver of "COM1".."COM8": each talk request goes out in a 0xA5
// frame, each frame from the drive comes back as a response to slot 0. It
// neither times out nor retries: the server's worker waits and gives up.
#include <atomic>
#include <memory>
#include <string>

#include "talk/CommPort.h"
#include "talk/DriverDelivery.h"
#include "talk/PortDriver.h"
#include "talk/RsFraming.h"

class TRsDriver final : public TPortDriver {
 public:
  static constexpr uint8_t kWriteFailed = 0x8F;

  TRsDriver(uint8_t portNumber, uint32_t baudRate);
  ~TRsDriver() override;

  // Raises the port's open error with its text.
  void Open(TMxScheduler& scheduler, TThreadManager& threadManager) override;
  void Close() override;
  // 0, or 0x8F when the line refused the frame.
  uint8_t Send(uint8_t slot, std::string_view request) override;

  void SetBaudRate(uint32_t baudRate) override { baudRate_ = baudRate; }  // effective at the next open
  uint32_t BaudRate() const { return baudRate_; }
  std::string PortName() const { return "COM" + std::to_string(portNumber_); }
  uint32_t ChecksumErrors() const { return checksumErrors_; }
  bool ReceivePending() const override;

 private:
  void OpenPort();
  void OnReceive(std::string_view chunk, uint8_t& readCount);

  const uint8_t portNumber_;
  std::atomic<uint32_t> baudRate_;
  std::unique_ptr<TCommPort> port_;
  TRsReceiver receiver_;  // the receive thread's alone
  std::atomic<bool> resetReceiver_{false};
  std::atomic<uint32_t> checksumErrors_{0};
  std::atomic<bool> midFrame_{false};
  std::atomic<int64_t> lastByteUs_{0};
  std::unique_ptr<TDriverDelivery> delivery_;
};
