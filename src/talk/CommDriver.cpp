/*
 * A serial receive state machine guarded by a recursive mutex. Arm sets the buffer, the limit and
 * the stop mode. OnByte, the port's receive callback, feeds each byte through ProcessPending, and
 * Complete ends the receive and calls OnReceiveDone while the lock is still held. When nothing is
 * armed, the last byte stays in pendingByte_ and reception pauses until the next Arm handles it.
 * The lock is recursive, so a handler on the same thread can call back into the driver.
 */
#include "talk/CommDriver.h"

#include "runtime/Exception.h"

TCommDriver::TCommDriver(TThreadManager* threadManager) : threadManager_(threadManager) {
  if (threadManager == nullptr) throw Exception("Internal Error: ThreadManager not assigned");
  // The port's byte-reference argument is ignored.
  port_.OnReceive = [this](std::string_view chunk, uint8_t&, bool& paused) { OnByte(chunk, paused); };
  // A line that went away ends an armed receive: no script waits for ever.
  port_.OnHangUp = [this] {
    std::lock_guard lock(lock_);
    // A hang-up ends an armed receive with stop byte 0; when nothing is armed it does nothing.
    if (!done_) Complete(0);
  };
}

TCommDriver::~TCommDriver() { Close(); }

void TCommDriver::Open() {
  {
    std::lock_guard lock(lock_);
    // Opening leaves nothing armed and drops any byte held from before.
    done_ = true;
    pendingValid_ = false;
  }
  port_.OpenPort(*threadManager_);
}

void TCommDriver::Close() { port_.ClosePort(); }

void TCommDriver::SetPortName(const std::string& name) {
  if (port_.IsOpen()) throw Exception("TCommDriver: configuration not allowed when port is open");
  port_.PortName = name;
}

void TCommDriver::SetBaudRate(uint32_t baudRate) {
  if (port_.IsOpen()) throw Exception("TCommDriver: configuration not allowed when port is open");
  port_.BaudRate = baudRate;
}

uint32_t TCommDriver::Count() const {
  std::lock_guard lock(lock_);
  return count_;
}

bool TCommDriver::Done() const {
  std::lock_guard lock(lock_);
  return done_;
}

uint8_t TCommDriver::LastStop() const {
  std::lock_guard lock(lock_);
  return lastStop_;
}

// The port reads one byte at a time for us.
void TCommDriver::OnByte(std::string_view chunk, bool& paused) {
  std::lock_guard lock(lock_);
  for (const char c : chunk) {
    pendingByte_ = static_cast<uint8_t>(c);
    pendingValid_ = true;
    if (!done_) ProcessPending();
  }
  // Pausing keeps later bytes in the line's queue instead of overwriting pendingByte_.
  if (done_) paused = true;  // nothing armed: further bytes wait in the line's queue
}

void TCommDriver::ProcessPending() {
  const uint8_t b = pendingByte_;
  bool ends = false;
  // The stop test runs before storing, so the stop byte never enters the buffer. With stop
  // character '\n', the input "OK\n" stores "OK", Count is 2 and LastStop is '\n'.
  switch (stopMode_) {
    case smStopChar:
      ends = b == stopChar_;
      break;
    case smStopSet:
      ends = stopSet_.test(b);
      break;
    case smNone:
    case smByteCount:
      break;
    default:
      throw Exception("Internal Error: undefined stop condition");
  }
  pendingValid_ = false;
  if (ends) {
    Complete(b);
    return;
  }
  // Without a buffer, bytes are only tested for a stop and Count stays 0.
  if (storing_) {
    buffer_[count_++] = b;
    // Reaching the byte count ends the receive with stop byte 0.
    if (count_ >= maxCount_) Complete(0);
  }
}

void TCommDriver::Complete(uint8_t stopByte) {
  done_ = true;
  // In the smNone case, done_ is set but LastStop and the callback are left alone.
  if (stopMode_ == smNone) return;
  lastStop_ = stopByte;
  storing_ = false;
  stopMode_ = smNone;
  if (OnReceiveDone) OnReceiveDone(*this);
}

void TCommDriver::Arm(uint8_t* buffer, uint32_t maxCount, uint8_t stopMode, const StopSet& stopSet,
                      uint8_t stopChar) {
  {
    std::lock_guard lock(lock_);
    buffer_ = buffer;
    maxCount_ = maxCount;
    stopMode_ = stopMode;
    stopSet_ = stopSet;
    stopChar_ = stopChar;
    count_ = 0;
    storing_ = buffer != nullptr;
    done_ = false;
  }
  // A zero limit with a buffer ends the receive at once on the caller's thread. A null buffer
  // always goes this way, even with a zero limit.
  if (maxCount != 0 || buffer == nullptr) {
    bool armed;
    {
      std::lock_guard lock(lock_);
      // A byte that arrived while idle is handled first and may end the receive at once, for
      // example when it is the stop character.
      if (pendingValid_) ProcessPending();
      armed = !done_;
    }
    // The port is resumed outside the lock, and only while the receive is still open.
    if (armed) port_.ResumeReceive();
  } else {
    std::lock_guard lock(lock_);
    Complete(0);
  }
}

// A pending byte is kept, as for a count: dropping it would lose the first
// byte of an answer that came just before the receive was armed.
void TCommDriver::ReceiveToStop(uint8_t* buffer, uint8_t stopChar, uint32_t maxCount) {
  Arm(buffer, maxCount, smStopChar, StopSet(), stopChar);
}

// Only the count ends this receive, because byte-count mode never matches a stop byte.
void TCommDriver::ReceiveCount(uint8_t* buffer, uint32_t count) { Arm(buffer, count, smByteCount, StopSet(), 0); }

// This arms with no buffer and no stop mode, so ProcessPending neither stores nor ends. The held
// byte and any later bytes are consumed and dropped until the next Arm.
void TCommDriver::CancelReceive() { Arm(nullptr, 0, smNone, StopSet(), 0); }
