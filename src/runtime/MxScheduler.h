#pragma once
// Runs cooperative tasks one step at a time: five ready lists, priority 0
// served first, the tasks of one priority taking turns in the order they
// became ready. The main scheduler has no thread: the program's main loop
// calls Idle(). A threaded scheduler ("TalkScheduler", remote nodes) runs its
// own thread and sleeps on a condition variable while no task is ready.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "runtime/MxTask.h"

class TMxSchedulerThread;

class TMxScheduler {
 public:
  TMxScheduler();                          // unthreaded (the main scheduler)
  explicit TMxScheduler(std::string name);  // with its own thread of that name
  ~TMxScheduler();
  TMxScheduler(const TMxScheduler&) = delete;
  TMxScheduler& operator=(const TMxScheduler&) = delete;

  // Runs at most one task step. Returns at once when a step is already
  // running on this scheduler (a modal dialog inside a step pumps messages).
  void Step();
  // Main loop's idle handler: one step when a task is ready; returns "done",
  // true exactly when no task is ready afterwards.
  bool Idle();
  bool IsBusy() const { return busy_; }
  bool Threaded() const { return thread_ != nullptr; }
  uint32_t ReadyCount() const { return readyCount_.load(std::memory_order_acquire); }
  const std::string& Name() const { return name_; }

  // Called on every 0 -> 1 change of ReadyCount, from any thread: how the
  // main loop learns that it must stop sleeping. Set before tasks start.
  void SetWakeHook(std::function<void()> hook) { wakeHook_ = std::move(hook); }
  // Ends the scheduler's thread (shutdown). Idempotent.
  void StopThread();

 private:
  friend class TMxTask;
  friend class TMxSchedulerThread;
  void Insert(TMxTask& task);
  void Remove(TMxTask& task);
  // Under the lock: is the task's step running? If so mark it for deletion.
  bool DeferFreeIfRunning(TMxTask& task);
  void WaitForWork();

  std::string name_;
  TMxTask* ready_[TMxTask::kPriorities] = {};
  std::mutex lock_;
  std::condition_variable wake_;
  std::atomic<uint32_t> readyCount_{0};
  bool busy_ = false;
  bool stopping_ = false;
  std::function<void()> wakeHook_;
  std::unique_ptr<TMxSchedulerThread> thread_;
};
