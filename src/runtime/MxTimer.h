#pragma once
// Runtime timers and the one timer thread that fires them ("MxTimerQueue").
// Every task sleep, wait timeout, driver and provider timer is a TMxTimer; its
// OnTimer runs on the timer thread, one after the other, and must be short.
// Deadlines are kept in microseconds, so a timer never fires before its full
// interval has passed, and the queue is a binary heap ordered by (deadline,
// start order): with a thousand live timers an insert stays cheap, and equal
// deadlines still fire in the order they were started.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "runtime/OurThread.h"

class TMxTimerQueue;

class TMxTimer {
 public:
  TMxTimer() = default;
  // Unlinks the timer and, unless called on the timer thread itself, waits
  // until a Fire of it that is in progress has returned.
  virtual ~TMxTimer();
  TMxTimer(const TMxTimer&) = delete;
  TMxTimer& operator=(const TMxTimer&) = delete;

  // Stops the timer if active, stores Interval and Periodic, and when Run is
  // true puts it into the queue, due Interval ms from now. Returns the number
  // of this arming, which FiringArming() reports while it fires.
  uint64_t Start(uint32_t interval, bool periodic, bool run = true);
  void Stop();

  bool Active() const;
  int64_t Due() const;    // milliseconds on platform::NowMs()'s clock
  int64_t DueUs() const;  // the same deadline in microseconds
  uint32_t Interval() const { return interval_; }
  bool Periodic() const { return periodic_; }
  // Valid inside OnTimer only: which Start() the current firing belongs to,
  // so an owner can tell a late firing of an old arming from the current one.
  uint64_t FiringArming() const { return firingArming_; }

  std::function<void()> OnTimer;  // assign before the first Start

 protected:
  virtual void Fire();

 private:
  friend class TMxTimerQueue;
  static constexpr size_t kNotQueued = SIZE_MAX;
  size_t heapIndex_ = kNotQueued;  // position in the queue's heap while active
  uint64_t order_ = 0;             // start order, breaks ties between equal deadlines
  int64_t dueUs_ = 0;
  uint32_t interval_ = 0;
  bool periodic_ = false;
  uint64_t arming_ = 0;
  uint64_t firingArming_ = 0;
};

class TMxTimerQueue final : public TOurThread {
 public:
  // The process-wide queue; its thread starts on first use.
  static TMxTimerQueue& Instance();
  ~TMxTimerQueue() override;

  // Ends the timer thread (at shutdown); later Starts queue without firing
  // until Restart(). Idempotent.
  void Shutdown();
  void Restart();
  size_t Count() const;

 protected:
  void Run() override;
  void Wake() override;

 private:
  friend class TMxTimer;
  TMxTimerQueue();
  uint64_t Insert(TMxTimer& timer, uint32_t interval, bool periodic, bool run);
  void Remove(TMxTimer& timer);
  void Destroying(TMxTimer& timer);
  void LinkLocked(TMxTimer& timer, int64_t nowUs);
  void UnlinkLocked(TMxTimer& timer);
  static bool Earlier(const TMxTimer* a, const TMxTimer* b);
  void Place(size_t index, TMxTimer* timer);
  void SiftUp(size_t index);
  void SiftDown(size_t index);

  mutable std::mutex lock_;
  std::condition_variable wake_;
  std::condition_variable fireDone_;
  std::vector<TMxTimer*> heap_;
  uint64_t nextOrder_ = 0;
  TMxTimer* firing_ = nullptr;
  bool running_ = false;
  // When the thread looks at the heap again by itself: never while it
  // waits on an empty heap, the earliest deadline while it waits for that,
  // and at once while it runs. Only a timer due before that needs a wake-up,
  // so a request that arms a timeout and disarms it on its answer costs the
  // thread no switch.
  static constexpr int64_t kNever = INT64_MAX;
  static constexpr int64_t kAwake = INT64_MIN;
  int64_t looksAgainUs_ = kAwake;
};
