/*
 * Implements the scheduler's ready lists, its optional worker thread and the step. Insert and
 * Remove link tasks into one circular list per priority under lock_ and keep readyCount_ in step.
 * Step takes the first non-empty list, moves its head on and runs that task outside the lock, so
 * other threads can insert meanwhile. A task freed during its own step is only flagged through
 * DeferFreeIfRunning; Step deletes it after Execute returns.
 */
#include "runtime/MxScheduler.h"

#include <exception>
#include <string>
#include <thread>

#include "runtime/MxRuntime.h"
#include "runtime/OurThread.h"

// Worker of a named scheduler: it calls Step until asked to stop, and Step itself sleeps in
// WaitForWork while nothing is ready.
class TMxSchedulerThread final : public TOurThread {
 public:
  explicit TMxSchedulerThread(TMxScheduler& scheduler)
      : TOurThread(scheduler.Name()), scheduler_(scheduler) {}
  ~TMxSchedulerThread() override { Stop(); }

 protected:
  void Run() override {
    while (!StopRequested()) {
      scheduler_.Step();
      std::this_thread::yield();
    }
  }
  void Wake() override {
    // stopping_ is set under the scheduler's lock so the WaitForWork predicate sees it, and a
    // thread asleep there leaves its wait to check StopRequested.
    std::lock_guard lock(scheduler_.lock_);
    scheduler_.stopping_ = true;
    scheduler_.wake_.notify_all();
  }

 private:
  TMxScheduler& scheduler_;
};

TMxScheduler::TMxScheduler() = default;

TMxScheduler::TMxScheduler(std::string name) : name_(std::move(name)) {
  thread_ = std::make_unique<TMxSchedulerThread>(*this);
  thread_->Start(/*lowerPriority=*/true);
}

TMxScheduler::~TMxScheduler() { StopThread(); }

void TMxScheduler::StopThread() {
  if (thread_) thread_->Stop();
}

void TMxScheduler::Insert(TMxTask& task) {
  bool wasIdle;
  {
    std::lock_guard lock(lock_);
    TMxTaskRing::Append(ready_[task.priority_], task);
    wasIdle = readyCount_.fetch_add(1, std::memory_order_acq_rel) == 0;
  }
  // Only the 0 -> 1 change wakes anyone: if tasks were already ready, the consumer is either awake
  // or will find them before sleeping.
  if (!wasIdle) return;
  if (thread_)
    wake_.notify_one();
  else if (wakeHook_)
    wakeHook_();
}

void TMxScheduler::Remove(TMxTask& task) {
  std::lock_guard lock(lock_);
  TMxTaskRing::Unlink(ready_[task.priority_], task);
  readyCount_.fetch_sub(1, std::memory_order_acq_rel);
}

bool TMxScheduler::DeferFreeIfRunning(TMxTask& task) {
  std::lock_guard lock(lock_);
  if (!task.running_) return false;
  task.freePending_ = true;
  return true;
}

void TMxScheduler::WaitForWork() {
  std::unique_lock lock(lock_);
  wake_.wait(lock, [&] { return readyCount_.load(std::memory_order_acquire) > 0 || stopping_; });
}

void TMxScheduler::Step() {
  if (busy_) return;
  busy_ = true;
  TMxTask* task = nullptr;
  {
    std::lock_guard lock(lock_);
    for (TMxTask*& head : ready_) {
      if (head != nullptr) {
        task = head;
        head = TMxTaskRing::Next(*task);  // the others of this priority go first next time
        task->running_ = true;
        break;
      }
    }
  }
  if (task != nullptr) {
    try {
      task->Execute();
    } catch (const std::exception& e) {
      // Only an Execute override without the guard gets here.
      task->Stop();
      mxruntime::ReportUnhandledTaskException(e.what());
    } catch (...) {
      task->Stop();
      mxruntime::ReportUnhandledTaskException("unknown exception");
    }
    bool freeNow;
    {
      std::lock_guard lock(lock_);
      task->running_ = false;
      freeNow = task->freePending_;
    }
    // The delete happens after the lock is released because the destructor's Stop can call Remove,
    // which locks lock_ again.
    if (freeNow) delete task;
  } else if (thread_) {
    WaitForWork();
  }
  busy_ = false;
}

bool TMxScheduler::Idle() {
  // On the main scheduler Step never waits, so Idle always returns at once.
  if (readyCount_.load(std::memory_order_acquire) > 0) Step();
  return readyCount_.load(std::memory_order_acquire) == 0;
}
