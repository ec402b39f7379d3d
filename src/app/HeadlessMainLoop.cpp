/*
 * Queues calls from any thread under a lock and runs them on Run's thread. Run keeps looping while
 * the attached scheduler is not idle, and otherwise sleeps in poll until the eventfd or the signal
 * descriptor is readable.
 */
#include "app/HeadlessMainLoop.h"


#include <cerrno>

#include "platform/Poll.h"
#include "platform/TerminationSignals.h"
#include "runtime/MxScheduler.h"

THeadlessMainLoop::THeadlessMainLoop(platform::TerminationSignals* signals, std::function<void()> onSignal)
    : signals_(signals), onSignal_(std::move(onSignal)) {}

void THeadlessMainLoop::PostToMain(std::function<void()> call) {
  {
    std::lock_guard lock(postedLock_);
    posted_.push_back(std::move(call));
  }
  wake_.Set();
}

void THeadlessMainLoop::Quit(int exitCode) {
  quit_ = true;
  exitCode_ = exitCode;
  wake_.Set();
}

bool THeadlessMainLoop::DrainPosted() {
  std::deque<std::function<void()>> calls;
  {
    std::lock_guard lock(postedLock_);
    // Swapping under the lock lets the calls run unlocked, so a call may post more calls; those
    // run on the next pass.
    calls.swap(posted_);
  }
  for (auto& call : calls) call();
  return !calls.empty();
}

int THeadlessMainLoop::Run() {
  for (;;) {
    DrainPosted();
    if (quit_) break;
    if (scheduler_ != nullptr && !scheduler_->Idle()) continue;  // a task is still ready
    // A Quit made from another thread during Idle() loops back, which drains the calls and breaks
    // instead of polling.
    if (quit_) continue;
    // A wake between Idle() and poll() is latched in the eventfd.
    platform::TPollEntry fds[2] = {{wake_.Fd(), platform::kPollReadable, 0},
                                   {signals_ ? signals_->Fd() : -1, platform::kPollReadable, 0}};
    if (platform::Poll(fds, signals_ ? 2 : 1, -1) < 0) continue;  // EINTR: look again
    if (fds[0].ready != 0) wake_.Drain();
    if (signals_ != nullptr && fds[1].ready != 0) {
      // Runs onSignal once for each signal taken, until Take returns zero.
      while (signals_->Take() != 0) {
        if (onSignal_) onSignal_();
      }
    }
  }
  return exitCode_;
}
