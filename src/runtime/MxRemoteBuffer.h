#pragma once
// What a remote link has received and its receive task has not yet decoded.
// The network thread appends and releases the waiting receive task; the
// task takes whole frames out, each under the lock. The bytes are binary
// (bodies hold NUL and bytes above 0x7F) and consumed through an offset.
//
// A wait is granted at once while data arrived that no take has seen yet
// (DataValid), so data that comes between the last take and the wait is
// never left lying until more arrives; a poll wait without new data is
// refused (result 2).
#include <atomic>
#include <cstddef>
#include <string>

#include "runtime/MxRemoteMessageConverter.h"
#include "runtime/MxTaskControl.h"

class TMxMessage;

class TMxRemoteBuffer : public TMxTaskControl {
 public:
  TMxRemoteBuffer() = default;
  ~TMxRemoteBuffer() override = default;

  // Any thread.
  void Append(const char* data, size_t size);
  // No more data comes: the waiting task is released to see that, and
  // every wait is granted until the task says it has (CloseSeen), so a
  // take that runs into the close cannot swallow its wake-up.
  void Close();
  bool Closed() const { return closed_.load(); }
  void CloseSeen();

  // The next complete frame as a message (see the converter). A malformed
  // frame empties the buffer: nothing after it can be trusted.
  TMxRemoteMessageConverter::TResult TakeFrame(const TMxRemoteMessageConverter& converter, TMxMessage*& message,
                                              std::string& error);
  // Received bytes not yet taken.
  size_t Pending() const { return pending_.load(); }

  void Wait(TMxTask& task, int32_t timeout) override;

 private:
  void ReleaseWaiter();

  std::string text_;   // guarded by the control's lock
  size_t offset_ = 0;  // first byte not yet taken
  bool dataValid_ = false;
  std::atomic<bool> closed_{false};
  bool closeSeen_ = false;
  std::atomic<size_t> pending_{0};
};
