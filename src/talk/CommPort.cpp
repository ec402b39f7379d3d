/*
 * Opens a serial line through the port map and registers its descriptor with a thread client. The
 * client's signal callback then writes out queued bytes, reads what arrived and recomputes the
 * poll interest. A write goes straight to the line when nothing is waiting, and whatever the line
 * does not take is queued for later. A receive hands each chunk to OnReceive, whose readCount and
 * paused outputs steer the next read. A pause turns readable interest off until ResumeReceive. The
 * lock order here is receiveLock_ before clientLock_; ClosePort therefore drops the client before
 * taking receiveLock_.
 */
#include "talk/CommPort.h"


#include <algorithm>
#include <cerrno>
#include <cstring>

#include "app/log/DebugLog.h"
#include "platform/Poll.h"
#include "runtime/Exception.h"
#include "runtime/ThreadManager.h"
#include "talk/PortMap.h"

// ClosePort returns early when the line is not open, so destroying a port that was never opened
// only clears a null client.
TCommPort::~TCommPort() { ClosePort(); }

bool TCommPort::IsOpen() const {
  std::lock_guard lock(receiveLock_);
  return line_.IsOpen();
}

bool TCommPort::HungUp() const {
  std::lock_guard lock(receiveLock_);
  return hungUp_;
}

void TCommPort::OpenPort(TThreadManager& threadManager) {
  std::lock_guard lock(receiveLock_);
  if (line_.IsOpen()) throw Exception(ClassName() + ".OpenPort: port " + PortName + " is already open");
  paused_ = false;
  // Until a handler asks for more, each read takes at most one byte.
  readCount_ = 1;
  hungUp_ = false;
  writeFailed_ = false;
  // A queue left over from an earlier session is dropped, so old bytes never go out on the new
  // line.
  writeQueue_.clear();
  writeOffset_ = 0;
  std::string path;
  try {
    // A name the port map cannot resolve is logged and reported as the generic open failure, with
    // the port still closed.
    path = TPortMap::Program().Resolve(PortName);
  } catch (const std::exception& e) {
    DebugError(e.what());
    throw Exception(ClassName() + ".OpenPort: can't open port " + PortName);
  }
  const platform::SerialResult result =
      line_.Open(path, {BaudRate, ByteSize, Parity, StopBits});
  // The result's step names the stage of the open that failed; only Ok continues.
  switch (result.step) {
    case platform::SerialStep::Ok:
      break;
    case platform::SerialStep::Open:
    case platform::SerialStep::Locked:
      DebugError(ClassName() + ".OpenPort: " + result.detail);
      throw Exception(ClassName() + ".OpenPort: can't open port " + PortName);
    case platform::SerialStep::NotCharDevice:
      throw Exception("TRsPort.OpenPort: port type error");
    case platform::SerialStep::Timeouts:
      DebugError(ClassName() + ".OpenPort: " + result.detail);
      throw Exception("TRsPort.OpenPort: problem setting timeouts");
    case platform::SerialStep::Settings:
      DebugError(ClassName() + ".OpenPort: " + result.detail);
      throw Exception("TRsPort.OpenPort: problem with port settings");
  }
  std::lock_guard clientLock(clientLock_);
  try {
    // If no thread client can be made, the line just opened is closed again, so a failed open
    // leaves the port closed.
    client_ = &threadManager.NewThreadClient();
  } catch (...) {
    line_.Close();
    throw;
  }
  client_->OnSignal = [this](TThreadClient&, short revents) { OnSignal(revents); };
  // Only readable interest is set at first, since the write queue was just emptied.
  client_->SetSource(line_.Fd(), platform::kPollReadable);
}

void TCommPort::ClosePort() {
  // First the client, without the receive lock: its release waits for a
  // receive in progress, which needs that lock.
  TThreadClient* client;
  {
    std::lock_guard clientLock(clientLock_);
    client = client_;
    client_ = nullptr;
  }
  if (client != nullptr) client->Release();
  std::lock_guard lock(receiveLock_);
  if (!line_.IsOpen()) return;
  {
    std::lock_guard writes(writeLock_);
    // Bytes still waiting to be written are discarded on close.
    writeQueue_.clear();
    writeOffset_ = 0;
  }
  line_.Close();
}

void TCommPort::Send(std::string_view frame) {
  // Frames are cut to 255 bytes; a 300-byte frame sends only its first 255.
  Write(frame.substr(0, 255), "TRsPort.Send: an error occured!");
}

void TCommPort::SendBuffer(const void* data, size_t count) {
  Write(std::string_view(static_cast<const char*>(data), count), "TRsPort.SendBuffer: an error occured!");
}

void TCommPort::Write(std::string_view bytes, const char* errorText) {
  bool queued = false;
  {
    std::lock_guard lock(writeLock_);
    // A write is refused on a closed line, after a failed drain (writeFailed_ stays set until the
    // next OpenPort) or after a hang-up.
    if (!line_.IsOpen() || writeFailed_ || hungUp_) throw Exception(errorText);
    size_t done = 0;
    // The line is written directly only when the queue is empty; otherwise the new bytes must go
    // behind the waiting ones to keep their order.
    if (writeQueue_.size() == writeOffset_) {
      // Nothing waiting: give the line what it takes now.
      const long n = bytes.empty() ? 0 : line_.Write(bytes.data(), bytes.size());
      // EAGAIN means the line is full for now; this counts as nothing written, and the bytes are
      // queued.
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
        DebugError(ClassName() + ": write on " + PortName + " failed: " + std::strerror(errno));
        throw Exception(errorText);
      }
      done = n > 0 ? static_cast<size_t>(n) : 0;
    }
    if (done < bytes.size()) {
      // The limit covers the unsent queued bytes plus the new remainder: 1,048,000 waiting and
      // 1,000 new make 1,049,000, which exceeds 1,048,576, so the call throws and the queue is
      // left unchanged.
      if (writeQueue_.size() - writeOffset_ + bytes.size() - done > kWriteQueueLimit) throw Exception(errorText);
      // Once everything queued has been written, the buffer is reset so it is reused from its
      // start instead of growing.
      if (writeOffset_ == writeQueue_.size()) {
        writeQueue_.clear();
        writeOffset_ = 0;
      }
      writeQueue_.append(bytes.substr(done));
      queued = true;
    }
  }
  // This is called only after writeLock_ is released, because UpdateInterest takes that
  // non-recursive mutex itself.
  if (queued) UpdateInterest();
}

// Writes until the queue is empty or the line is full; partial writes advance writeOffset_. A real
// error discards the queue and sets writeFailed_, so every later Write throws.
void TCommPort::DrainWrites() {
  std::lock_guard lock(writeLock_);
  while (writeOffset_ < writeQueue_.size()) {
    const long n = line_.Write(writeQueue_.data() + writeOffset_, writeQueue_.size() - writeOffset_);
    if (n < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK) return;
      DebugError(ClassName() + ": write on " + PortName + " failed: " + std::strerror(errno));
      writeFailed_ = true;
      writeQueue_.clear();
      writeOffset_ = 0;
      return;
    }
    writeOffset_ += static_cast<size_t>(n);
  }
  writeQueue_.clear();
  writeOffset_ = 0;
}

// Level-triggered poll: readability must be off while paused or it would
// spin, writability wanted only while bytes wait.
void TCommPort::UpdateInterest() {
  short interest = 0;
  {
    std::lock_guard pause(pauseLock_);
    if (!paused_ && !hungUp_) interest |= platform::kPollReadable;
  }
  {
    std::lock_guard writes(writeLock_);
    if (writeOffset_ < writeQueue_.size() && !hungUp_) interest |= platform::kPollWritable;
  }
  std::lock_guard lock(clientLock_);
  if (client_ != nullptr) client_->SetInterest(interest);
}

void TCommPort::OnSignal(short revents) {
  // Draining comes first and the interest is recomputed last, so it reflects any pause, hang-up or
  // queue change made by either step.
  if (revents & platform::kPollWritable) DrainWrites();
  DoReceive(revents);
  UpdateInterest();
}

void TCommPort::DoReceive(short revents) {
  std::lock_guard lock(receiveLock_);
  if (!line_.IsOpen() || hungUp_) return;
  {
    std::lock_guard pause(pauseLock_);
    if (paused_) return;
  }
  for (;;) {
    // Queued gives the bytes waiting. A negative count, or an empty line while the poll reported
    // hang-up or error, ends the line.
    const int queued = line_.Queued();
    if (queued <= 0) {
      if (queued < 0 || (revents & (platform::kPollHangUp | platform::kPollError))) HangUp();
      return;
    }
    // The read takes the smaller of the bytes waiting and readCount_: with 10 waiting and
    // readCount_ 4, it reads 4.
    const size_t take = std::min<size_t>(static_cast<size_t>(queued), readCount_);
    receiveBuffer_.resize(take);
    const long n = line_.Read(receiveBuffer_.data(), take);
    if (n <= 0) {
      // A read of zero bytes is end of file, which counts as a hang-up; EAGAIN just ends this
      // pass.
      if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) HangUp();
      return;
    }
    receiveBuffer_.resize(static_cast<size_t>(n));
    // These are reset for each chunk, so a handler that leaves them alone gets a one-byte read
    // next and no pause.
    uint8_t readCount = 1;
    bool paused = false;
    try {
      if (OnReceive) OnReceive(receiveBuffer_, readCount, paused);
    } catch (const std::exception& e) {
      // The owner's transaction fails by its own timeout; the line goes on.
      DebugError(ClassName() + ".DoReceive: " + e.what());
    }
    if (!line_.IsOpen()) return;  // the owner closed the port from its handler
    // A handler's 0 becomes 1, so the next read always asks for at least one byte.
    readCount_ = readCount == 0 ? 1 : readCount;
    if (paused) {
      std::lock_guard pause(pauseLock_);
      paused_ = true;
      return;
    }
    // After the first chunk the poll flags no longer apply; an empty line then just ends the loop
    // unless Queued fails.
    revents = 0;
  }
}

void TCommPort::HangUp() {
  // This runs with receiveLock_ held from DoReceive. The flag makes OnHangUp fire once per open,
  // and OpenPort clears it.
  if (hungUp_) return;
  hungUp_ = true;
  DebugError(ClassName() + ".DoReceive: port " + PortName + " hung up");
  if (OnHangUp) OnHangUp();
}

void TCommPort::ResumeReceive() {
  {
    std::lock_guard pause(pauseLock_);
    // Resuming an unpaused port does nothing.
    if (!paused_) return;
    paused_ = false;
  }
  UpdateInterest();  // also wakes the manager, which reads what queued meanwhile
}

bool TCommPort::SetBreak(bool on) {
  std::lock_guard lock(receiveLock_);
  // Reports false on a closed line without touching it.
  return line_.IsOpen() && line_.SetBreak(on);
}
