#include "runtime/MxTaskControl.h"

#include <thread>

#include "runtime/Exception.h"

TMxTaskControl::~TMxTaskControl() {
  ReleaseAll();
  // A timeout of one of the released tasks may have picked this control up
  // just before; it must be done with it before the memory goes.
  while (timeoutsInFlight_.load(std::memory_order_acquire) != 0) std::this_thread::yield();
}

bool TMxTaskControl::WaitsHere(const TMxTask& task) const {
  return task.State() == tsWaiting && task.Control() == this;
}

void TMxTaskControl::Cancel(TMxTask& task) {
  std::lock_guard lock(lock_);
  if (WaitsHere(task)) Dequeue(task, wrCancelled);
}

void TMxTaskControl::ReleaseAll() {
  std::lock_guard lock(lock_);
  while (waitHead_ != nullptr) Dequeue(*waitHead_, wrDestroyed);
}

void TMxTaskControl::Release(TMxTask& task, uint8_t result) {
  std::lock_guard lock(lock_);
  if (!WaitsHere(task)) throw Exception("Release Task Error");
  Dequeue(task, result);
}

uint32_t TMxTaskControl::WaitCount() const {
  std::lock_guard lock(lock_);
  return waitCount_;
}

TMxTask* TMxTaskControl::WaitHead() const {
  std::lock_guard lock(lock_);
  return waitHead_;
}

void TMxTaskControl::Enqueue(TMxTask& task, int32_t timeout) {
  std::lock_guard lock(lock_);
  task.Suspend(this, timeout);
  // Suspend took the task out of its ready list, so its links are free.
  TMxTaskRing::Append(waitHead_, task);
  ++waitCount_;
}

void TMxTaskControl::Dequeue(TMxTask& task, uint8_t result) {
  std::lock_guard lock(lock_);
  TMxTaskRing::Unlink(waitHead_, task);
  --waitCount_;
  task.Resume(this, result);
}

void TMxTaskControl::TimedOut(TMxTask& task, uint64_t waitSeq) {
  {
    std::lock_guard lock(lock_);
    bool current = WaitsHere(task);
    if (current) {
      std::lock_guard taskLock(task.waitLock_);
      current = task.waitSeq_ == waitSeq;
    }
    if (current) {
      if (task.OnTimeout) task.OnTimeout(task);
      Dequeue(task, wrTimeout);
    }
  }
  timeoutsInFlight_.fetch_sub(1, std::memory_order_acq_rel);
}

void TMxSignal::SetState(bool value) {
  std::lock_guard lock(lock_);
  state_.store(value, std::memory_order_release);
  if (!value) return;
  // Exactly the waiters present now: a resume hook that waits again on this
  // signal must not keep the loop going.
  for (uint32_t n = WaitCount(); n > 0; --n) {
    TMxTask* head = WaitHead();
    if (head == nullptr) break;
    Dequeue(*head, wrGranted);
  }
}

void TMxSignal::Wait(TMxTask& task, int32_t timeout) {
  std::lock_guard lock(lock_);
  if (state_.load(std::memory_order_acquire))
    Grant(task, wrGranted);
  else if (timeout == kMxPoll)
    Grant(task, wrNotAvailable);
  else
    Enqueue(task, timeout);
}

void TMxSemaphore::Release(TMxTask& task) {
  std::lock_guard lock(lock_);
  if (owner_ != &task) throw Exception("Semaphore Release Error");
  owner_ = WaitHead();
  if (owner_ != nullptr) Dequeue(*owner_, wrGranted);
}

bool TMxSemaphore::IsOwner(const TMxTask& task) const {
  std::lock_guard lock(lock_);
  return owner_ == &task;
}

TMxTask* TMxSemaphore::Owner() const {
  std::lock_guard lock(lock_);
  return owner_;
}

void TMxSemaphore::Wait(TMxTask& task, int32_t timeout) {
  std::lock_guard lock(lock_);
  if (owner_ == nullptr) {
    Grant(task, wrGranted);
    owner_ = &task;
  } else if (timeout == kMxPoll) {
    Grant(task, wrNotAvailable);
  } else {
    Enqueue(task, timeout);
  }
}
