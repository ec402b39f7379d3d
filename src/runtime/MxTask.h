#pragma once
// A cooperative task: its scheduler calls Execute() again and again, one short
// step at a time. A step never blocks: to wait it calls WaitFor() or Sleep()
// and returns, and the task is not called again until the control releases
// it, the timeout expires or the sleep ends. Everything the task must keep
// between steps lives in its owner, usually as a state number.
//
// Tasks live on the heap and are freed through TMxTaskPtr (or Free()): a task
// freed inside its own step is only stopped and marked, and its scheduler
// deletes it once the step has returned.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "runtime/MxTimer.h"

class TMxScheduler;
class TMxTaskControl;

constexpr int32_t kMxInfinite = 0x7FFFFFFF;  // a wait that never times out
constexpr int32_t kMxPoll = -1;              // a wait that never suspends

enum TMxTaskState : uint8_t { tsCreated = 0, tsReady = 1, tsWaiting = 2, tsTerminated = 3 };
enum TMxWaitResult : uint8_t {
  wrGranted = 0,
  wrTimeout = 1,
  wrNotAvailable = 2,
  wrDestroyed = 3,
  wrCancelled = 4,
};

class TMxTask {
 public:
  using Handler = std::function<void(TMxTask&)>;
  static constexpr uint8_t kPriorities = 5;
  static constexpr uint8_t kDefaultPriority = 2;

  explicit TMxTask(TMxScheduler& scheduler);
  // On the main scheduler; raises "Main Scheduler not created!" without one.
  TMxTask();
  TMxTask(const TMxTask&) = delete;
  TMxTask& operator=(const TMxTask&) = delete;

  // Deletes the task now, or after its step when called inside it.
  static void Free(TMxTask* task);

  void Start();
  void Terminate();
  void Stop();
  void SetPriority(int priority);
  void WaitFor(TMxTaskControl& control, int32_t timeout);
  void Sleep(int32_t milliseconds);

  uint8_t State() const { return state_.load(std::memory_order_acquire); }
  uint8_t WaitResult() const { return waitResult_; }
  bool Running() const { return running_; }
  uint8_t Priority() const { return priority_; }
  TMxScheduler& Scheduler() const { return scheduler_; }
  TMxTaskControl* Control() const { return control_.load(std::memory_order_acquire); }

  // The step. Exceptions that escape it stop the task and are reported as
  // "Unhandled Exception in Task".
  virtual void Execute();

  Handler OnExecute;
  Handler OnSuspend;
  Handler OnResume;
  Handler OnTimeout;

 protected:
  virtual ~TMxTask();

 private:
  friend class TMxTaskControl;
  friend class TMxScheduler;
  friend struct TMxTaskRing;

  // Transitions used by the controls; the control's lock is held.
  void Suspend(TMxTaskControl* control, int32_t timeout);
  void Resume(TMxTaskControl* control, uint8_t result);
  void ResumeLocked(TMxTaskControl* control, uint8_t result);
  void OnTimerFired();

  std::atomic<uint8_t> state_{tsCreated};
  bool running_ = false;       // guarded by the scheduler's lock
  bool freePending_ = false;   // guarded by the scheduler's lock
  uint8_t waitResult_ = wrGranted;
  uint8_t priority_ = kDefaultPriority;
  TMxTask* prev_ = nullptr;  // ready list of the scheduler or wait list of the control
  TMxTask* next_ = nullptr;
  TMxScheduler& scheduler_;
  std::atomic<TMxTaskControl*> control_{nullptr};
  // Guards the wait transitions against the timer thread: a timeout or sleep
  // end acts only on the wait (waitSeq_) and the timer arming it was made for.
  std::mutex waitLock_;
  uint64_t waitSeq_ = 0;
  uint64_t timerArming_ = 0;
  TMxTimer timer_;
};

// A circular FIFO of tasks through their Prev/Next links: the ready lists of
// a scheduler and the wait list of a control. A task is in one ring at most.
struct TMxTaskRing {
  // Appends at the tail, that is just before the head.
  static void Append(TMxTask*& head, TMxTask& task) {
    if (head == nullptr) {
      task.prev_ = task.next_ = &task;
      head = &task;
      return;
    }
    TMxTask* tail = head->prev_;
    task.prev_ = tail;
    task.next_ = head;
    tail->next_ = &task;
    head->prev_ = &task;
  }
  // Unlinks the task; a head that goes moves on to its successor.
  static void Unlink(TMxTask*& head, TMxTask& task) {
    if (task.next_ == &task) {
      head = nullptr;
    } else {
      task.prev_->next_ = task.next_;
      task.next_->prev_ = task.prev_;
      if (head == &task) head = task.next_;
    }
    task.prev_ = task.next_ = nullptr;
  }
  static TMxTask* Next(const TMxTask& task) { return task.next_; }
};

struct TMxTaskDeleter {
  void operator()(TMxTask* task) const { TMxTask::Free(task); }
};
using TMxTaskPtr = std::unique_ptr<TMxTask, TMxTaskDeleter>;

template <class Task = TMxTask, class... Args>
std::unique_ptr<Task, TMxTaskDeleter> MakeTask(Args&&... args) {
  return std::unique_ptr<Task, TMxTaskDeleter>(new Task(std::forward<Args>(args)...));
}
