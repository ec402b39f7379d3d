#include "talk/Tp1Driver.h"

#include "app/log/DebugLog.h"
#include "runtime/Exception.h"

TTp1Driver::TTp1Driver(uint8_t portNumber) : TPortDriver(1), portNumber_(portNumber) {
  gateway_.SendLine = [this](std::string_view bytes) {
    if (!port_) throw Exception("TTp1Driver: port not open");
    port_->SendBuffer(bytes.data(), bytes.size());
  };
  gateway_.Post = [this](std::string_view response) {
    if (delivery_) delivery_->Post(response);
  };
  gateway_.Warning = [](std::string_view text) { DebugWarning(text); };
}

TTp1Driver::~TTp1Driver() { Close(); }

void TTp1Driver::Open(TMxScheduler& scheduler, TThreadManager& threadManager) {
  if (Opened()) return;
  port_ = std::make_unique<TCommPort>();
  // The gateway reaches the operating-system port of "COMn" unless the port
  // map gives "OTPn" a line of its own.
  port_->PortName = PortName();
  port_->BaudRate = 9600;
  port_->OnReceive = [this](std::string_view chunk, uint8_t&, bool&) { gateway_.Feed(chunk); };
  gateway_.Reset();
  // Ready to deliver before the line can bring the first byte.
  delivery_ = std::make_unique<TDriverDelivery>(scheduler, [this](std::string_view r) { Deliver(0, r); });
  try {
    port_->OpenPort(threadManager);
  } catch (const std::exception& e) {
    port_.reset();
    delivery_.reset();
    throw Exception(e.what());
  }
  TPortDriver::Open(scheduler, threadManager);
}

void TTp1Driver::Close() {
  if (port_) port_->ClosePort();
  port_.reset();
  delivery_.reset();
  TPortDriver::Close();
}

uint8_t TTp1Driver::Send(uint8_t, std::string_view request) {
  gateway_.Request(request);
  return 0;
}
