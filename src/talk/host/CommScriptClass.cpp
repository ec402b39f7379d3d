#include "talk/host/CommScriptClass.h"

#include <algorithm>
#include <new>

#include "app/log/DebugLog.h"
#include "talk/CommDriver.h"

namespace {
constexpr const char* kName = "Comm";
// No serial exchange of a script needs more; a larger figure is a mistake
// and must not take the memory down with it.
constexpr int64_t kMaxCapacity = int64_t{1} << 24;
// What a stop-character reception without a buffer may take before it ends.
constexpr size_t kUnbufferedStopLimit = 1 << 16;

std::string Who(const char* method) { return std::string(kName) + "." + method; }
}  // namespace

void TStrBuf::Add(std::string_view text) {
  if (text.size() > capacity_ - text_.size()) throw Exception("TStrBuf.Add: buffer overrun");
  text_.append(text);
}

void TStrBuf::Resize(size_t capacity) {
  capacity_ = capacity;
  if (text_.size() > capacity_) text_.resize(capacity_);
}

const std::vector<TCommScriptInstance::TMethodEntry>& TCommScriptInstance::Methods() {
  static const std::vector<TMethodEntry> methods = {
      {"Open", &TCommScriptInstance::Open},
      {"Close", &TCommScriptInstance::Close},
      {"CreateBuffer", &TCommScriptInstance::CreateBuffer},
      {"SetBuffer", &TCommScriptInstance::SetBuffer},
      {"GetBuffer", &TCommScriptInstance::GetBuffer},
      {"ClearBuffer", &TCommScriptInstance::ClearBuffer},
      {"AddToBuffer", &TCommScriptInstance::AddToBuffer},
      {"CopyBuffer", &TCommScriptInstance::CopyBuffer},
      {"ResizeBuffer", &TCommScriptInstance::ResizeBuffer},
      {"BufferCount", &TCommScriptInstance::BufferCount},
      {"SendBuffer", &TCommScriptInstance::SendBuffer},
      {"SendString", &TCommScriptInstance::SendString},
      {"WaitForChar", &TCommScriptInstance::WaitForChar},
      {"WaitForCount", &TCommScriptInstance::WaitForCount},
      {"WaitForCharSet", &TCommScriptInstance::WaitForCharSet},
      {"GetExpired", &TCommScriptInstance::GetExpired},
  };
  return methods;
}

TCommScriptInstance::TCommScriptInstance(const THostEnvironment& environment, TContextInterface&) {
  TCommPortManager* ports = environment.Find<TCommPortManager>();
  if (ports == nullptr) throw Exception(Who("Create") + ": no serial port manager");
  driver_ = ports->NewDriver();
  // The channel's thread only marks the end and wakes the main thread.
  driver_->OnReceiveDone = [this](TCommDriver&) {
    received_.store(true, std::memory_order_release);
    wake_.SetState(true);
  };
}

TCommScriptInstance::~TCommScriptInstance() {
  try {
    driver_->CancelReceive();
    driver_->Close();
  } catch (const std::exception& e) {
    // A line that fails to close must not stop the instance from going,
    // but the engineer learns of it.
    DebugWarning(std::string("Comm: closing the line failed: ") + e.what());
  }
  driver_->OnReceiveDone = nullptr;
}

TStrBuf& TCommScriptInstance::Buffer(TContextInterface& context, const char* method) {
  const int64_t index =
      hostclass::PopRanged(context, Who(method), "buffer index", 0, static_cast<int64_t>(buffers_.size()) - 1);
  return *buffers_[static_cast<size_t>(index)];
}

int64_t TCommScriptInstance::PopBufferIndex(TContextInterface& context, const char* method) {
  const int64_t index = context.PopInteger();
  if (index < 0) return -1;
  if (index >= static_cast<int64_t>(buffers_.size()))
    throw Exception(Who(method) + ": buffer index " + std::to_string(index) + " out of range");
  return index;
}

void TCommScriptInstance::Open(TContextInterface& context) {
  const int64_t baud = hostclass::PopRanged(context, Who("Open"), "baud rate", 1, UINT32_MAX);
  const std::string port = context.PopString();
  if (driver_->IsOpen()) throw Exception("port is already open");
  driver_->SetBaudRate(static_cast<uint32_t>(baud));
  driver_->SetPortName(port);
  driver_->Open();
}

void TCommScriptInstance::Close(TContextInterface&) {
  if (!driver_->IsOpen()) return;
  driver_->CancelReceive();
  driver_->Close();
}

void TCommScriptInstance::CreateBuffer(TContextInterface& context) {
  const int64_t capacity = hostclass::PopRanged(context, Who("CreateBuffer"), "capacity", 0, kMaxCapacity);
  buffers_.push_back(std::make_unique<TStrBuf>(static_cast<size_t>(capacity)));
  context.PushInteger(static_cast<int64_t>(buffers_.size()) - 1);
}

void TCommScriptInstance::SetBuffer(TContextInterface& context) {
  const std::string text = context.PopString();
  TStrBuf& buffer = Buffer(context, "SetBuffer");
  if (text.size() > buffer.Capacity()) throw Exception("TStrBuf.Add: buffer overrun");
  buffer.Clear();
  buffer.Add(text);
}

void TCommScriptInstance::GetBuffer(TContextInterface& context) {
  context.PushString(Buffer(context, "GetBuffer").Text());
}

void TCommScriptInstance::ClearBuffer(TContextInterface& context) { Buffer(context, "ClearBuffer").Clear(); }

void TCommScriptInstance::AddToBuffer(TContextInterface& context) {
  const std::string text = context.PopString();
  Buffer(context, "AddToBuffer").Add(text);
}

// Position counts from 1; the copy never reaches past the filled part.
void TCommScriptInstance::CopyBuffer(TContextInterface& context) {
  const int64_t count = hostclass::PopRanged(context, Who("CopyBuffer"), "count", 0, INT64_MAX);
  const int64_t position = hostclass::PopRanged(context, Who("CopyBuffer"), "position", 1, INT64_MAX);
  const std::string& text = Buffer(context, "CopyBuffer").Text();
  const auto from = static_cast<size_t>(position - 1);
  context.PushString(from >= text.size() ? std::string() : text.substr(from, static_cast<size_t>(count)));
}

void TCommScriptInstance::ResizeBuffer(TContextInterface& context) {
  const int64_t capacity = hostclass::PopRanged(context, Who("ResizeBuffer"), "capacity", 0, kMaxCapacity);
  Buffer(context, "ResizeBuffer").Resize(static_cast<size_t>(capacity));
}

void TCommScriptInstance::BufferCount(TContextInterface& context) {
  context.PushInteger(static_cast<int64_t>(Buffer(context, "BufferCount").Text().size()));
}

void TCommScriptInstance::Send(const char* method, std::string_view bytes) {
  if (!driver_->IsOpen()) throw Exception(Who(method) + ": port is not open");
  driver_->SendBuffer(bytes.data(), bytes.size());
}

void TCommScriptInstance::SendBuffer(TContextInterface& context) {
  Send("SendBuffer", Buffer(context, "SendBuffer").Text());
}

void TCommScriptInstance::SendString(TContextInterface& context) { Send("SendString", context.PopString()); }

void TCommScriptInstance::WaitForChar(TContextInterface& context) {
  if (context.GetPhase() != 0) return Finish(context);
  const std::string stop = context.PopString();
  const int64_t timeout = hostclass::PopRanged(context, Who("WaitForChar"), "timeout", 0, kSLInfiniteWait);
  const int64_t index = PopBufferIndex(context, "WaitForChar");
  if (stop.empty()) throw Exception(Who("WaitForChar") + ": empty stop character");
  const size_t limit = index < 0 ? kUnbufferedStopLimit : buffers_[static_cast<size_t>(index)]->Capacity();
  Receive(context, "WaitForChar", timeout, index, limit, true, static_cast<uint8_t>(stop[0]));
}

void TCommScriptInstance::WaitForCount(TContextInterface& context) {
  if (context.GetPhase() != 0) return Finish(context);
  const int64_t count = hostclass::PopRanged(context, Who("WaitForCount"), "byte count", 0, kMaxCapacity);
  const int64_t timeout = hostclass::PopRanged(context, Who("WaitForCount"), "timeout", 0, kSLInfiniteWait);
  const int64_t index = PopBufferIndex(context, "WaitForCount");
  size_t limit = static_cast<size_t>(count);
  if (index >= 0) limit = std::min(limit, buffers_[static_cast<size_t>(index)]->Capacity());
  Receive(context, "WaitForCount", timeout, index, limit, false, 0);
}

void TCommScriptInstance::WaitForCharSet(TContextInterface&) { throw Exception("not yet implemented"); }

void TCommScriptInstance::GetExpired(TContextInterface& context) { context.PushBoolean(expired_); }

void TCommScriptInstance::EnsureWakeTask() {
  if (wakeTask_) return;
  wakeTask_ = MakeTask();
  wakeTask_->OnExecute = [this](TMxTask& task) {
    wake_.SetState(false);
    task.WaitFor(wake_, kMxInfinite);
    // Last: continuing the script may end up freeing this instance.
    if (received_.load(std::memory_order_acquire)) wait_.Complete();
  };
  wakeTask_->Start();
}

void TCommScriptInstance::Receive(TContextInterface& context, const char* method, int64_t timeoutMs,
                                  int64_t bufferIndex, size_t maxCount, bool toStopChar, uint8_t stopChar) {
  if (!driver_->IsOpen()) throw Exception(Who(method) + ": port is not open");
  EnsureWakeTask();
  // A reception left armed by an earlier, abandoned wait must not end this one.
  if (!driver_->Done()) Park();
  wait_.Cancel();
  received_.store(false, std::memory_order_release);
  try {
    scratch_.assign(std::max<size_t>(maxCount, 1), 0);
  } catch (const std::bad_alloc&) {
    throw Exception(Who(method) + ": not enough memory for " + std::to_string(maxCount) + " bytes");
  }
  receiveIndex_ = bufferIndex;
  expired_ = false;
  // A stop-character reception without a buffer stores nothing; a count
  // always stores, so that it is counted, and is dropped afterwards.
  uint8_t* target = toStopChar && bufferIndex < 0 ? nullptr : scratch_.data();
  if (toStopChar)
    driver_->ReceiveToStop(target, stopChar, static_cast<uint32_t>(maxCount));
  else
    driver_->ReceiveCount(target, static_cast<uint32_t>(maxCount));
  context.SetPhase(1);
  try {
    wait_.Begin(context, timeoutMs == 0 ? kSLInfiniteWait : timeoutMs);
  } catch (...) {
    context.SetPhase(0);
    Park();
    throw;
  }
  if (received_.load(std::memory_order_acquire)) wake_.SetState(true);
}

// Ends an armed reception so that the bytes coming afterwards wait on the
// line for the next one. A cancelled reception would read and drop them: a
// script that sends a request after a wait timed out would lose the answer
// whenever it came before its next wait was armed.
void TCommScriptInstance::Park() {
  uint8_t none = 0;
  driver_->ReceiveCount(&none, 0);  // ends at once; nothing is stored
}

// Ended by the reception, or by the timeout with what came so far kept.
void TCommScriptInstance::Finish(TContextInterface& context) {
  const bool done = received_.load(std::memory_order_acquire);
  // Counted before the reception is ended, which starts the count afresh.
  const size_t count = std::min<size_t>(driver_->Count(), scratch_.size());
  if (!done) Park();
  wait_.Cancel();
  if (receiveIndex_ >= 0 && receiveIndex_ < static_cast<int64_t>(buffers_.size())) {
    TStrBuf& buffer = *buffers_[static_cast<size_t>(receiveIndex_)];
    buffer.Clear();
    buffer.Add(std::string_view(reinterpret_cast<const char*>(scratch_.data()),
                                std::min(count, buffer.Capacity())));
  }
  expired_ = !done;
  receiveIndex_ = -1;
  context.SetPhase(0);
}
