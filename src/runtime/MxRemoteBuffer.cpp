/*
 * Holds a link's received bytes until its receive task decodes them. Append and Close, from any
 * thread, wake the waiting task through ReleaseWaiter. TakeFrame lets the converter read from
 * offset_ and then compacts the string. Wait grants at once while a wake-up is still unconsumed.
 * Everything except the atomics changes under the task-control lock.
 */
#include "runtime/MxRemoteBuffer.h"

#include <mutex>

void TMxRemoteBuffer::ReleaseWaiter() {
  // Set even when nobody is waiting, so the wake-up is kept for the next Wait instead of being
  // lost.
  dataValid_ = true;
  if (TMxTask* waiter = WaitHead()) Dequeue(*waiter, wrGranted);
}

void TMxRemoteBuffer::Append(const char* data, size_t size) {
  std::lock_guard lock(lock_);
  text_.append(data, size);
  pending_.store(text_.size() - offset_);
  ReleaseWaiter();
}

void TMxRemoteBuffer::Close() {
  std::lock_guard lock(lock_);
  closed_.store(true);
  ReleaseWaiter();
}

void TMxRemoteBuffer::CloseSeen() {
  std::lock_guard lock(lock_);
  closeSeen_ = true;
}

TMxRemoteMessageConverter::TResult TMxRemoteBuffer::TakeFrame(const TMxRemoteMessageConverter& converter,
                                                              TMxMessage*& message, std::string& error) {
  std::lock_guard lock(lock_);
  const auto result = converter.TakeFrame(text_, offset_, message, error);
  if (result == TMxRemoteMessageConverter::TResult::Malformed) {
    text_.clear();
    offset_ = 0;
  }
  if (result != TMxRemoteMessageConverter::TResult::Frame) dataValid_ = false;
  // Taken bytes go once they are the larger part: no copying per frame.
  if (offset_ == text_.size()) {
    text_.clear();
    offset_ = 0;
    // A large frame's room goes with it: a link at rest holds little.
    if (text_.capacity() > (1u << 20)) text_.shrink_to_fit();
  } else if (offset_ > 4096 && offset_ * 2 > text_.size()) {
    text_.erase(0, offset_);
    offset_ = 0;
  }
  pending_.store(text_.size() - offset_);
  return result;
}

void TMxRemoteBuffer::Wait(TMxTask& task, int32_t timeout) {
  std::lock_guard lock(lock_);
  if (dataValid_ || (closed_.load() && !closeSeen_))
    Grant(task, wrGranted);
  else if (timeout == kMxPoll)
    Grant(task, wrNotAvailable);
  else
    Enqueue(task, timeout);
}
