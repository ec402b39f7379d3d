#pragma once
// Drives an unthreaded scheduler from a test the way the main loop does: step
// while tasks are ready, otherwise sleep until the scheduler's wake hook fires.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "runtime/MxRuntime.h"
#include "runtime/MxScheduler.h"
#include "runtime/MxTask.h"

class TaskTestKit {
 public:
  TaskTestKit() {
    scheduler.SetWakeHook([this] {
      std::lock_guard lock(mutex_);
      ++wakes_;
      cv_.notify_all();
    });
    mxruntime::SetErrorSink([this](std::string_view text) {
      std::lock_guard lock(mutex_);
      errors_.emplace_back(text);
    });
    mxruntime::SetUnhandledTaskExceptionSink([this](std::string_view text) {
      std::lock_guard lock(mutex_);
      unhandled_.emplace_back(text);
    });
  }
  ~TaskTestKit() {
    tasks.clear();
    mxruntime::SetErrorSink(nullptr);
    mxruntime::SetUnhandledTaskExceptionSink(nullptr);
  }

  TMxTask& Spawn(std::function<void(TMxTask&)> step, int priority = TMxTask::kDefaultPriority,
                 bool start = true) {
    tasks.push_back(MakeTask(scheduler));
    TMxTask& task = *tasks.back();
    task.OnExecute = std::move(step);
    task.SetPriority(priority);
    if (start) task.Start();
    return task;
  }

  // Steps until pred() holds; false when it did not within timeoutMs.
  bool RunUntil(const std::function<bool()>& pred, int timeoutMs = 2000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!pred()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::unique_lock lock(mutex_);
      const int seen = wakes_;
      lock.unlock();
      if (!scheduler.Idle()) continue;
      lock.lock();
      cv_.wait_for(lock, std::chrono::milliseconds(5), [&] { return wakes_ != seen; });
    }
    return true;
  }
  // Runs exactly n steps.
  void Steps(int n) {
    for (int i = 0; i < n; ++i) scheduler.Step();
  }

  std::vector<std::string> Errors() {
    std::lock_guard lock(mutex_);
    return errors_;
  }
  std::vector<std::string> Unhandled() {
    std::lock_guard lock(mutex_);
    return unhandled_;
  }
  int Wakes() {
    std::lock_guard lock(mutex_);
    return wakes_;
  }

  TMxScheduler scheduler;
  std::vector<TMxTaskPtr> tasks;

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  int wakes_ = 0;
  std::vector<std::string> errors_;
  std::vector<std::string> unhandled_;
};

// The text of the exception fn raises, or "" when it raises none.
inline std::string RaisedText(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}
