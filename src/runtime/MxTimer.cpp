/*
 * Runs every TMxTimer on one shared thread using a binary min-heap ordered by due time, with link
 * order breaking ties, all under the queue's lock. Start unlinks and re-arms a timer and returns a
 * fresh arming number. The thread sleeps until the earliest due time; it then unlinks that timer,
 * re-links it if periodic and calls OnTimer with the lock released. firing_ and fireDone_ let a
 * timer being destroyed wait out its own callback while it runs.
 */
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
  return heapIndex_ != kNotQueued;
}

int64_t TMxTimer::Due() const { return DueUs() / 1000; }

int64_t TMxTimer::DueUs() const {
  std::lock_guard lock(TMxTimerQueue::Instance().lock_);
  return dueUs_;
}

void TMxTimer::Fire() {
  if (OnTimer) OnTimer();
}

TMxTimerQueue& TMxTimerQueue::Instance() {
  // Never destroyed before exit: timers owned by other statics may still be
  // destroyed after main() returns and must find the queue.
  static TMxTimerQueue* queue = [] {
    // Created on first use and started at once, so the first Start already finds a running thread.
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
    // Restart does nothing while the thread already runs, so it can be called more than once.
    if (running_) return;
    running_ = true;
  }
  Start();
}

size_t TMxTimerQueue::Count() const {
  std::lock_guard lock(lock_);
  return heap_.size();
}

void TMxTimerQueue::Wake() {
  // Taking the lock orders the stop flag before the thread's predicate check.
  std::lock_guard lock(lock_);
  wake_.notify_all();
}

bool TMxTimerQueue::Earlier(const TMxTimer* a, const TMxTimer* b) {
  // Timers due at the same microsecond fire in the order they were linked, since order_ only
  // grows.
  return a->dueUs_ != b->dueUs_ ? a->dueUs_ < b->dueUs_ : a->order_ < b->order_;
}

void TMxTimerQueue::Place(size_t index, TMxTimer* timer) {
  heap_[index] = timer;
  timer->heapIndex_ = index;
}

void TMxTimerQueue::SiftUp(size_t index) {
  TMxTimer* timer = heap_[index];
  while (index > 0) {
    // The children of index i sit at 2i+1 and 2i+2; for example, index 5 has parent (5-1)/2 = 2.
    const size_t parent = (index - 1) / 2;
    if (!Earlier(timer, heap_[parent])) break;
    Place(index, heap_[parent]);
    index = parent;
  }
  Place(index, timer);
}

void TMxTimerQueue::SiftDown(size_t index) {
  TMxTimer* timer = heap_[index];
  const size_t n = heap_.size();
  for (;;) {
    size_t child = 2 * index + 1;
    if (child >= n) break;
    // The earlier of the two children is the one that may move up.
    if (child + 1 < n && Earlier(heap_[child + 1], heap_[child])) ++child;
    if (!Earlier(heap_[child], timer)) break;
    Place(index, heap_[child]);
    index = child;
  }
  Place(index, timer);
}

void TMxTimerQueue::LinkLocked(TMxTimer& timer, int64_t nowUs) {
  // The interval in ms is turned into µs: interval 250 at now 1,000,000 gives a due time of
  // 1,250,000.
  timer.dueUs_ = nowUs + static_cast<int64_t>(timer.interval_) * 1000;
  timer.order_ = nextOrder_++;
  heap_.push_back(&timer);
  SiftUp(heap_.size() - 1);
  // The thread is notified only when this timer becomes the earliest and is due before
  // looksAgainUs_, the time the thread next looks.
  if (heap_.front() == &timer && timer.dueUs_ < looksAgainUs_) wake_.notify_one();
}

void TMxTimerQueue::UnlinkLocked(TMxTimer& timer) {
  const size_t index = timer.heapIndex_;
  if (index == TMxTimer::kNotQueued) return;
  timer.heapIndex_ = TMxTimer::kNotQueued;
  TMxTimer* last = heap_.back();
  heap_.pop_back();
  if (last == &timer) return;
  // The last element fills the hole and may need to move either way: down if it is later than its
  // children, up if it is earlier than its new parent. Only one of the two sifts actually moves
  // it.
  Place(index, last);
  SiftDown(index);
  SiftUp(last->heapIndex_);
}

uint64_t TMxTimerQueue::Insert(TMxTimer& timer, uint32_t interval, bool periodic, bool run) {
  std::lock_guard lock(lock_);
  UnlinkLocked(timer);
  timer.interval_ = interval;
  timer.periodic_ = periodic;
  // The arming number changes even when run is false, so a firing of the previous arming no longer
  // matches.
  const uint64_t arming = ++timer.arming_;
  if (run) LinkLocked(timer, platform::NowUs());
  return arming;
}

void TMxTimerQueue::Remove(TMxTimer& timer) {
  std::lock_guard lock(lock_);
  UnlinkLocked(timer);
}

void TMxTimerQueue::Destroying(TMxTimer& timer) {
  std::unique_lock lock(lock_);
  UnlinkLocked(timer);
  // A timer destroyed from a callback on the timer thread must not wait for itself.
  if (IsCurrentThread()) return;
  // Blocks while this timer's OnTimer is running, so the object is not freed under its own
  // callback.
  fireDone_.wait(lock, [&] { return firing_ != &timer; });
}

void TMxTimerQueue::Run() {
  std::unique_lock lock(lock_);
  while (!StopRequested()) {
    if (heap_.empty()) {
      looksAgainUs_ = kNever;
      wake_.wait(lock, [&] { return !heap_.empty() || StopRequested(); });
      looksAgainUs_ = kAwake;
      continue;
    }
    const int64_t now = platform::NowUs();
    TMxTimer* timer = heap_.front();
    if (timer->dueUs_ > now) {
      // The condition variable waits on the same steady clock: no pump.
      const auto due = std::chrono::steady_clock::time_point(std::chrono::microseconds(timer->dueUs_));
      looksAgainUs_ = timer->dueUs_;
      wake_.wait_until(lock, due);
      looksAgainUs_ = kAwake;
      continue;
    }
    UnlinkLocked(*timer);
    // A periodic timer is re-linked from this firing's now, so a late firing pushes the following
    // ones back instead of catching up.
    if (timer->periodic_) LinkLocked(*timer, now);
    // Recorded under the lock so the callback can ask which arming fired it.
    timer->firingArming_ = timer->arming_;
    firing_ = timer;
    // The callback runs unlocked because it may Start or Stop timers, which take this lock.
    lock.unlock();
    try {
      timer->Fire();
    } catch (const std::exception& e) {
      mxruntime::ReportError(std::string("MxTimerQueue: OnTimer failed: ") + e.what());
    } catch (...) {
      mxruntime::ReportError("MxTimerQueue: OnTimer failed");
    }
    lock.lock();
    // Clearing firing_ and notifying lets a Destroying that waits for this timer return.
    firing_ = nullptr;
    fireDone_.notify_all();
  }
}
