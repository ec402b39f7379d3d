/*
 * Drives the scheduler from Qt's event loop with a zero-interval timer, one step per timeout, so
 * window events run between steps. Kick starts the timer unless a step is running, and OnIdle
 * stops it before each step. Calls from other threads are queued under a lock and drained on the
 * GUI thread before each step. Termination signals arrive through a socket notifier on the
 * signals' descriptor.
 */
#include "ui/shell/QtMainLoop.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "platform/TerminationSignals.h"
#include "runtime/MxScheduler.h"

TQtMainLoop::TQtMainLoop(platform::TerminationSignals* termination, std::function<void()> onSignal)
    : signals_(termination), onSignal_(std::move(onSignal)) {
  idle_.setInterval(0);
  idle_.setSingleShot(false);
  connect(&idle_, &QTimer::timeout, this, [this] { OnIdle(); });
  if (signals_ != nullptr) {
    signalNotifier_ = std::make_unique<QSocketNotifier>(signals_->Fd(), QSocketNotifier::Read);
    connect(signalNotifier_.get(), &QSocketNotifier::activated, this, [this] {
      // Drains every pending signal, calling onSignal once for each, until Take returns zero.
      while (signals_->Take() != 0) {
        if (onSignal_) onSignal_();
      }
    });
  }
}

void TQtMainLoop::AttachScheduler(TMxScheduler& scheduler) {
  scheduler_ = &scheduler;
  // Starts stepping at once, in case tasks are already ready.
  Kick();
}

// The queued invocation runs Kick on this object's thread, so Wake may be called from any thread.
void TQtMainLoop::Wake() {
  // Any thread: the kick itself runs on the GUI thread.
  QMetaObject::invokeMethod(this, [this] { Kick(); }, Qt::QueuedConnection);
}

void TQtMainLoop::PostToMain(std::function<void()> call) {
  {
    std::lock_guard lock(postedLock_);
    posted_.push_back(std::move(call));
  }
  Wake();
}

void TQtMainLoop::Quit(int exitCode) { QCoreApplication::exit(exitCode); }

int TQtMainLoop::Run() { return QCoreApplication::exec(); }

void TQtMainLoop::Kick() {
  // While a step is running the timer stays stopped, so a nested event loop inside that step does
  // not re-enter the scheduler.
  if (scheduler_ != nullptr && scheduler_->IsBusy()) return;  // the running step restarts us
  if (!idle_.isActive()) idle_.start();
}

void TQtMainLoop::DrainPosted() {
  std::deque<std::function<void()>> calls;
  {
    std::lock_guard lock(postedLock_);
    // Calls run outside the lock, so a call may post further calls; those wait for the next round.
    calls.swap(posted_);
  }
  for (auto& call : calls) call();
}

void TQtMainLoop::OnIdle() {
  // Stopped before the step, so any event loop the step opens cannot spin this timer.
  idle_.stop();
  if (scheduler_ != nullptr && scheduler_->IsBusy()) return;
  DrainPosted();
  // With no scheduler the posted calls are drained once and the timer stays off. Otherwise it
  // restarts only while Idle() reports that work remains, and Wake restarts it later.
  const bool done = scheduler_ == nullptr || scheduler_->Idle();
  if (!done) idle_.start();
}
