#include "talk/RsDriver.h"

#include "app/log/DebugLog.h"
#include "platform/Clock.h"
#include "runtime/Exception.h"

TRsDriver::TRsDriver(uint8_t portNumber, uint32_t baudRate) : TPortDriver(1), portNumber_(portNumber), baudRate_(baudRate) {
  receiver_.OnFrame = [this](std::string_view body) {
    if (delivery_) delivery_->Post(body);
  };
  receiver_.OnChecksumError = [this] {
    ++checksumErrors_;
    DebugWarning("checksum error on " + PortName());
  };
}

TRsDriver::~TRsDriver() { Close(); }

void TRsDriver::OpenPort() {
  port_ = std::make_unique<TCommPort>();
  port_->PortName = PortName();
  port_->BaudRate = baudRate_;
  port_->OnReceive = [this](std::string_view chunk, uint8_t& readCount, bool&) { OnReceive(chunk, readCount); };
  try {
    port_->OpenPort(*threadManager_);
  } catch (const std::exception& e) {
    port_.reset();
    throw Exception(e.what());
  }
}

void TRsDriver::Open(TMxScheduler& scheduler, TThreadManager& threadManager) {
  if (Opened()) return;
  threadManager_ = &threadManager;
  receiver_.Reset();
  // Ready to deliver before the line can bring the first byte.
  delivery_ = std::make_unique<TDriverDelivery>(scheduler, [this](std::string_view r) { Deliver(0, r); });
  try {
    OpenPort();
  } catch (...) {
    delivery_.reset();
    throw;
  }
  TPortDriver::Open(scheduler, threadManager);
}

void TRsDriver::Close() {
  if (port_) port_->ClosePort();
  port_.reset();
  delivery_.reset();
  TPortDriver::Close();
}

uint8_t TRsDriver::Send(uint8_t, std::string_view request) {
  if (request.empty()) return kWriteFailed;
  try {
    // A line that went away (adapter unplugged, drive side restarted) is
    // opened again, so the drive is back as soon as it is.
    if (!port_ || port_->HungUp()) {
      if (port_) port_->ClosePort();
      OpenPort();
    }
    // An unfinished answer must not swallow the bytes of this one.
    resetReceiver_ = true;
    midFrame_ = false;
    port_->Send(RsFrameHeader(request));
    port_->Send(request);
    return 0;
  } catch (const std::exception& e) {
    DebugError(PortName() + ": " + e.what());
    return kWriteFailed;
  }
}

// A frame half received counts only while its bytes keep coming: a frame cut
// short by the line is garbage and must not hold the next request for ever.
bool TRsDriver::ReceivePending() const {
  if (delivery_ && delivery_->Pending()) return true;
  if (!midFrame_.load(std::memory_order_acquire)) return false;
  const uint32_t baud = baudRate_ == 0 ? 38400 : baudRate_.load();
  const int64_t stillComingUs = 2000 + 4 * 10 * 1000000LL / baud;
  return platform::NowUs() - lastByteUs_.load(std::memory_order_acquire) < stillComingUs;
}

void TRsDriver::OnReceive(std::string_view chunk, uint8_t& readCount) {
  lastByteUs_.store(platform::NowUs(), std::memory_order_release);
  if (resetReceiver_.exchange(false)) receiver_.Reset();
  readCount = receiver_.Feed(chunk);
  midFrame_.store(receiver_.State() != 0, std::memory_order_release);
}
