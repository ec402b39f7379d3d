#pragma once
// The port driver of "OTP1"/"OTP2": a TP1 gateway on the line of "COM1" or
// "COM2" at 9600 baud. Its requests never fail at once; a failed TP1
// transaction answers status 0xFF and a silent drive is the worker's timeout.
#include <memory>
#include <string>

#include "talk/CommPort.h"
#include "talk/DriverDelivery.h"
#include "talk/PortDriver.h"
#include "talk/Tp1Gateway.h"

class TTp1Driver final : public TPortDriver {
 public:
  explicit TTp1Driver(uint8_t portNumber);
  ~TTp1Driver() override;

  void Open(TMxScheduler& scheduler, TThreadManager& threadManager) override;
  void Close() override;
  uint8_t Send(uint8_t slot, std::string_view request) override;

  // Stored, never applied: the line always runs at 9600.
  void SetBaudRate(uint32_t baudRate) override { baudRate_ = baudRate; }
  std::string PortName() const { return "OTP" + std::to_string(portNumber_); }
  TTp1Gateway& Gateway() { return gateway_; }

 private:
  const uint8_t portNumber_;
  uint32_t baudRate_ = 9600;
  std::unique_ptr<TCommPort> port_;
  TTp1Gateway gateway_;
  std::unique_ptr<TDriverDelivery> delivery_;
};
