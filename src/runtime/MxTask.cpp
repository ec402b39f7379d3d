/*
 * Implements a task's life cycle. Start puts the task into its scheduler's ready list and
 * Terminate takes it out, while Suspend and Resume move it between that list and a wait; waitLock_
 * guards each such change against the timer thread. A wait can arm the task's own timer: a sleep
 * is a wait with no control and is ended by OnTimerFired, while a timed wait on a control is
 * handed to that control's TimedOut. waitSeq_ and the timer's arming number let a late firing see
 * that its wait is already over.
 */
#include "runtime/MxTask.h"

#include <exception>

#include "runtime/Exception.h"
#include "runtime/MxRuntime.h"
#include "runtime/MxScheduler.h"
#include "runtime/MxTaskControl.h"

namespace {

TMxScheduler& RequireMainScheduler() {
  TMxScheduler* main = mxruntime::MainScheduler();
  if (main == nullptr) throw Exception("Main Scheduler not created!");
  return *main;
}

}  // namespace

TMxTask::TMxTask(TMxScheduler& scheduler) : scheduler_(scheduler) {
  timer_.OnTimer = [this] { OnTimerFired(); };
}

TMxTask::TMxTask() : TMxTask(RequireMainScheduler()) {}

TMxTask::~TMxTask() {
  try {
    // Stop takes the task out of any ready list or wait before its members go. Errors are only
    // reported, so the destructor does not throw.
    Stop();
  } catch (const std::exception& e) {
    mxruntime::ReportError(std::string("TMxTask.Destroy: ") + e.what());
  }
  // timer_ is destroyed next and waits for a firing of it in progress.
}

void TMxTask::Free(TMxTask* task) {
  if (task == nullptr) return;
  if (task->scheduler_.DeferFreeIfRunning(*task)) {
    task->Stop();
    return;
  }
  delete task;
}

void TMxTask::Start() {
  const uint8_t s = State();
  // A terminated task may be started again; a ready or waiting one may not.
  if (s != tsCreated && s != tsTerminated) throw Exception("Can not start task");
  state_.store(tsReady, std::memory_order_release);
  scheduler_.Insert(*this);
}

void TMxTask::Terminate() {
  if (State() != tsReady) throw Exception("Task Terminate Error");
  state_.store(tsTerminated, std::memory_order_release);
  scheduler_.Remove(*this);
}

void TMxTask::Stop() {
  if (State() == tsWaiting) {
    if (TMxTaskControl* control = Control()) {
      control->Cancel(*this);
    } else {
      // Asleep: there is no control to cancel on, so end the sleep here.
      std::lock_guard lock(waitLock_);
      if (state_ == tsWaiting && control_ == nullptr) {
        timer_.Stop();
        timerArming_ = 0;
        waitResult_ = wrCancelled;
        state_.store(tsTerminated, std::memory_order_release);
        return;
      }
    }
  }
  // A cancelled wait resumes the task into tsReady, so this line then terminates it as well.
  if (State() == tsReady) Terminate();
}

void TMxTask::SetPriority(int priority) {
  // The priority selects the ready list, so it must not change while the task sits in one.
  if (State() == tsReady) throw Exception("Task Set Priority Error");
  if (priority < 0 || priority >= kPriorities) throw Exception("Invalid Priority Value");
  priority_ = static_cast<uint8_t>(priority);
}

void TMxTask::WaitFor(TMxTaskControl& control, int32_t timeout) { control.Wait(*this, timeout); }

// A negative time, such as kMxPoll, becomes 0 ms: the task still gives up its turn and is resumed
// by the timer thread.
void TMxTask::Sleep(int32_t milliseconds) {
  if (State() != tsReady) throw Exception("Task Sleep Error");
  // A sleep always ends, even one of kMxInfinite milliseconds.
  Suspend(nullptr, milliseconds < 0 ? 0 : milliseconds);
}

void TMxTask::Execute() {
  if (!OnExecute) return;
  try {
    OnExecute(*this);
  } catch (const std::exception& e) {
    Stop();
    mxruntime::ReportUnhandledTaskException(e.what());
  } catch (...) {
    Stop();
    mxruntime::ReportUnhandledTaskException("unknown exception");
  }
}

void TMxTask::Suspend(TMxTaskControl* control, int32_t timeout) {
  {
    std::lock_guard lock(waitLock_);
    if (state_ != tsReady) throw Exception("Task Suspend Error");
    state_.store(tsWaiting, std::memory_order_release);
    control_.store(control, std::memory_order_release);
    ++waitSeq_;
    scheduler_.Remove(*this);
    // Without a control, the timer is the only way out, so it is always armed; on a control, only
    // a finite timeout arms it. For example, WaitFor(signal, 500) arms 500 ms, while
    // WaitFor(signal, kMxInfinite) leaves timerArming_ at 0.
    const bool timed = control == nullptr || timeout != kMxInfinite;
    timerArming_ = timed ? timer_.Start(static_cast<uint32_t>(timeout < 0 ? 0 : timeout), false) : 0;
  }
  // OnSuspend runs after waitLock_ is released, so the hook may call back into the task without
  // deadlocking.
  if (OnSuspend) OnSuspend(*this);
}

void TMxTask::Resume(TMxTaskControl* control, uint8_t result) {
  {
    std::lock_guard lock(waitLock_);
    ResumeLocked(control, result);
  }
  if (OnResume) OnResume(*this);
}

void TMxTask::ResumeLocked(TMxTaskControl* control, uint8_t result) {
  if (state_ != tsWaiting || control_ != control) throw Exception("Task Resume Error");
  // The timer is stopped only if this wait armed it. Zeroing timerArming_ makes a firing already
  // in progress see a finished wait.
  if (timerArming_ != 0) {
    timer_.Stop();
    timerArming_ = 0;
  }
  waitResult_ = result;
  control_.store(nullptr, std::memory_order_release);
  state_.store(tsReady, std::memory_order_release);
  scheduler_.Insert(*this);
}

// Timer thread. A firing that belongs to an older wait (the task was released
// meanwhile and may already wait again) is ignored.
void TMxTask::OnTimerFired() {
  TMxTaskControl* control;
  uint64_t seq;
  {
    std::lock_guard lock(waitLock_);
    // Each Start returns a new arming number and FiringArming reports the one that fired, so a
    // firing from an earlier wait is rejected even if the task is waiting again.
    if (state_ != tsWaiting || timerArming_ == 0 || timerArming_ != timer_.FiringArming()) return;
    control = control_;
    if (control == nullptr) {
      ResumeLocked(nullptr, wrGranted);  // the sleep ended
    } else {
      seq = waitSeq_;
      // Counted before waitLock_ is dropped, so the control's destructor waits until TimedOut is
      // done with it.
      control->timeoutsInFlight_.fetch_add(1, std::memory_order_acq_rel);
    }
  }
  if (control == nullptr) {
    if (OnResume) OnResume(*this);
    return;
  }
  control->TimedOut(*this, seq);
}
