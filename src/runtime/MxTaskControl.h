#pragma once
// Objects a task can wait on. A control keeps its waiting tasks in a FIFO and
// resumes them while holding its own lock, so a release from another thread
// puts the task into its scheduler's ready list atomically with respect to the
// control. The message queue (TMxQueue) is a control too.
#include <atomic>
#include <cstdint>
#include <mutex>

#include "runtime/MxTask.h"

class TMxTaskControl {
 public:
  TMxTaskControl() = default;
  // Releases every waiting task with result 3 (destroyed). Subclasses must
  // not be waited on once their own destructor has started.
  virtual ~TMxTaskControl();
  TMxTaskControl(const TMxTaskControl&) = delete;
  TMxTaskControl& operator=(const TMxTaskControl&) = delete;

  // Releases that waiting task with result 4; nothing if it no longer waits here.
  virtual void Cancel(TMxTask& task);
  // Releases every waiting task with result 3, first to last.
  virtual void ReleaseAll();
  // The control's own test: grant, refuse a poll, or enqueue.
  virtual void Wait(TMxTask& task, int32_t timeout) = 0;

  // Raises "Release Task Error" unless the task waits on this control.
  void Release(TMxTask& task, uint8_t result);
  uint32_t WaitCount() const;
  TMxTask* WaitHead() const;  // for inspection and tests

 protected:
  void Enqueue(TMxTask& task, int32_t timeout);
  void Dequeue(TMxTask& task, uint8_t result);
  static void Grant(TMxTask& task, uint8_t result) { task.waitResult_ = result; }
  bool WaitsHere(const TMxTask& task) const;
  // Recursive: a release resumes a task whose OnResume may come back here.
  mutable std::recursive_mutex lock_;

 private:
  friend class TMxTask;
  // Called by a task's timer on the timer thread.
  void TimedOut(TMxTask& task, uint64_t waitSeq);

  TMxTask* waitHead_ = nullptr;
  uint32_t waitCount_ = 0;
  std::atomic<int> timeoutsInFlight_{0};
};

// Level-triggered event: while set, every wait on it succeeds at once.
class TMxSignal : public TMxTaskControl {
 public:
  TMxSignal() = default;
  ~TMxSignal() override = default;
  void SetState(bool value);
  bool State() const { return state_.load(std::memory_order_acquire); }
  void Wait(TMxTask& task, int32_t timeout) override;

 private:
  std::atomic<bool> state_{false};
};

// A lock owned by one task, handed straight to the longest-waiting task.
class TMxSemaphore : public TMxTaskControl {
 public:
  TMxSemaphore() = default;
  ~TMxSemaphore() override = default;
  using TMxTaskControl::Release;
  // Raises "Semaphore Release Error" unless the task owns the semaphore.
  void Release(TMxTask& task);
  bool IsOwner(const TMxTask& task) const;
  TMxTask* Owner() const;
  void Wait(TMxTask& task, int32_t timeout) override;

 private:
  TMxTask* owner_ = nullptr;
};
