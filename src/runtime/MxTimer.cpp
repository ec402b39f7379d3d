#include "runtime/MxTimer.h"

#include <exception>
#include <string>

#include "platform/Clock.h"
#include "runtime/MxRuntime.h"

TMxTimer::~TMxTimer() { TMxTimerQueue::Instance().Destroying(*this); }

uint64_t TMxTimer::Start(uint32_t interval, bool periodic, bool run) {
  return TMxTimerQueue::Instance().Insert(*this, interval, periodic, run);
}

void TMxTimer::Stop() { TMxTimerQueue::Instance().Remove(*this); }

bool TMxTimer::Active() const {
  std::lock_guard lock(TMxTimerQueue::Instance().lock_);
  return active_;
}

int64_t TMxTimer::Due() const {
  std::lock_guard lock(TMxTimerQueue::Instance().lock_);
  return due_;
}

void TMxTimer::Fire() {
  if (OnTimer) OnTimer();
}

TMxTimerQueue& TMxTimerQueue::Instance() {
  // Never destroyed before exit: timers owned by other statics may still be
  // destroyed after main() returns and must find the queue.
  static TMxTimerQueue* queue = [] {
    auto* q = new TMxTimerQueue();
    q->Restart();
    return q;
  }();
  return *queue;
}

TMxTimerQueue::TMxTimerQueue() : TOurThread("MxTimerQueue") {}

TMxTimerQueue::~TMxTimerQueue() { Shutdown(); }

void TMxTimerQueue::Shutdown() {
  Stop();
  std::lock_guard lock(lock_);
  running_ = false;
}

void TMxTimerQueue::Restart() {
  {
    std::lock_guard lock(lock_);
    if (running_) return;
    running_ = true;
  }
  Start();
}

size_t TMxTimerQueue::Count() const {
  std::lock_guard lock(lock_);
  return count_;
}

void TMxTimerQueue::Wake() {
  // Taking the lock orders the stop flag before the thread's predicate check.
  std::lock_guard lock(lock_);
  wake_.notify_all();
}

// Equal deadlines keep their start order. The walk goes backwards from the
// tail: most timers of a kind share one interval and land at the end.
void TMxTimerQueue::LinkLocked(TMxTimer& timer, int64_t now) {
  timer.due_ = now + static_cast<int64_t>(timer.interval_);
  timer.active_ = true;
  TMxTimer* after = tail_;
  while (after != nullptr && after->due_ > timer.due_) after = after->prev_;
  timer.prev_ = after;
  if (after == nullptr) {
    timer.next_ = head_;
    head_ = &timer;
  } else {
    timer.next_ = after->next_;
    after->next_ = &timer;
  }
  if (timer.next_ != nullptr)
    timer.next_->prev_ = &timer;
  else
    tail_ = &timer;
  ++count_;
  if (head_ == &timer) wake_.notify_one();
}

void TMxTimerQueue::UnlinkLocked(TMxTimer& timer) {
  if (!timer.active_) return;
  if (timer.prev_ != nullptr)
    timer.prev_->next_ = timer.next_;
  else
    head_ = timer.next_;
  if (timer.next_ != nullptr)
    timer.next_->prev_ = timer.prev_;
  else
    tail_ = timer.prev_;
  timer.prev_ = timer.next_ = nullptr;
  timer.active_ = false;
  --count_;
}

uint64_t TMxTimerQueue::Insert(TMxTimer& timer, uint32_t interval, bool periodic, bool run) {
  std::lock_guard lock(lock_);
  UnlinkLocked(timer);
  timer.interval_ = interval;
  timer.periodic_ = periodic;
  const uint64_t arming = ++timer.arming_;
  if (run) LinkLocked(timer, platform::NowMs());
  return arming;
}

void TMxTimerQueue::Remove(TMxTimer& timer) {
  std::lock_guard lock(lock_);
  UnlinkLocked(timer);
}

void TMxTimerQueue::Destroying(TMxTimer& timer) {
  std::unique_lock lock(lock_);
  UnlinkLocked(timer);
  if (IsCurrentThread()) return;
  fireDone_.wait(lock, [&] { return firing_ != &timer; });
}

void TMxTimerQueue::Run() {
  std::unique_lock lock(lock_);
  while (!StopRequested()) {
    if (head_ == nullptr) {
      wake_.wait(lock, [&] { return head_ != nullptr || StopRequested(); });
      continue;
    }
    const int64_t now = platform::NowMs();
    TMxTimer* timer = head_;
    if (timer->due_ > now) {
      // Waiting on the steady clock keeps ~1 ms resolution without a pump.
      const auto due = std::chrono::steady_clock::time_point(std::chrono::milliseconds(timer->due_));
      wake_.wait_until(lock, due);
      continue;
    }
    UnlinkLocked(*timer);
    if (timer->periodic_) LinkLocked(*timer, now);
    timer->firingArming_ = timer->arming_;
    firing_ = timer;
    lock.unlock();
    try {
      timer->Fire();
    } catch (const std::exception& e) {
      mxruntime::ReportError(std::string("MxTimerQueue: OnTimer failed: ") + e.what());
    } catch (...) {
      mxruntime::ReportError("MxTimerQueue: OnTimer failed");
    }
    lock.lock();
    firing_ = nullptr;
    fireDone_.notify_all();
  }
}
