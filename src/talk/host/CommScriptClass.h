#pragma once
// "Comm": a general-purpose serial channel for scripts, with a list of
// string buffers addressed by index. WaitForChar and WaitForCount arm a
// reception and wait; the reception ends on the serial port manager's
// thread, which only marks it done and wakes a small task of the instance
// on the main scheduler. That task continues the script, so the context is
// only ever touched on the main thread. Re-executed after the wait, the
// method tells a finished reception from a timeout by that mark.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/MxTask.h"
#include "runtime/MxTaskControl.h"
#include "script/host/HostClassBase.h"
#include "script/host/HostWait.h"

class TCommDriver;

// A string buffer with a capacity; Add refuses to grow past it.
class TStrBuf {
 public:
  explicit TStrBuf(size_t capacity) : capacity_(capacity) {}
  // Raises "TStrBuf.Add: buffer overrun" and leaves the buffer unchanged.
  void Add(std::string_view text);
  void Clear() { text_.clear(); }
  // The fill count is cut to a smaller capacity.
  void Resize(size_t capacity);
  size_t Capacity() const { return capacity_; }
  const std::string& Text() const { return text_; }

 private:
  size_t capacity_;
  std::string text_;
};

class TCommScriptInstance {
 public:
  static constexpr const char* kScriptName = "Comm";
  using TMethodEntry = THostClassOf<TCommScriptInstance>::TMethodEntry;
  static const std::vector<TMethodEntry>& Methods();

  // Takes a channel from the serial port manager.
  TCommScriptInstance(const THostEnvironment& environment, TContextInterface& context);
  // Cancels an armed reception and closes the channel before its buffers go.
  ~TCommScriptInstance();
  TCommScriptInstance(const TCommScriptInstance&) = delete;
  TCommScriptInstance& operator=(const TCommScriptInstance&) = delete;

  void Open(TContextInterface& context);
  void Close(TContextInterface& context);
  void CreateBuffer(TContextInterface& context);
  void SetBuffer(TContextInterface& context);
  void GetBuffer(TContextInterface& context);
  void ClearBuffer(TContextInterface& context);
  void AddToBuffer(TContextInterface& context);
  void CopyBuffer(TContextInterface& context);
  void ResizeBuffer(TContextInterface& context);
  void BufferCount(TContextInterface& context);
  void SendBuffer(TContextInterface& context);
  void SendString(TContextInterface& context);
  void WaitForChar(TContextInterface& context);
  void WaitForCount(TContextInterface& context);
  void WaitForCharSet(TContextInterface& context);
  void GetExpired(TContextInterface& context);

 private:
  TStrBuf& Buffer(TContextInterface& context, const char* method);
  // A buffer index, or -1 for none (any negative index).
  int64_t PopBufferIndex(TContextInterface& context, const char* method);
  void Send(const char* method, std::string_view bytes);
  // Phase 0: arm (through `arm`, given the scratch buffer) and wait. Phase 1:
  // the wait ended, by the reception or by its timeout.
  void Receive(TContextInterface& context, const char* method, int64_t timeoutMs, int64_t bufferIndex,
               size_t maxCount, bool toStopChar, uint8_t stopChar);
  void Finish(TContextInterface& context);
  void Park();
  void EnsureWakeTask();

  std::vector<std::unique_ptr<TStrBuf>> buffers_;
  bool expired_ = false;
  // The reception in progress: where its bytes go (index, -1 none) and the
  // bytes themselves, written by the channel on its thread.
  int64_t receiveIndex_ = -1;
  std::vector<uint8_t> scratch_;
  std::atomic<bool> received_{false};
  THostWait wait_;
  TMxSignal wake_;
  TMxTaskPtr wakeTask_;  // after wake_: goes first
  std::unique_ptr<TCommDriver> driver_;  // last: goes first, with its thread callbacks
};

using TCommScriptClass = THostClassOf<TCommScriptInstance>;
