#pragma once
// The headless program's main loop, run by a benchmark's own thread: the
// scheduler is stepped while a task is ready, else the loop sleeps until the
// scheduler's wake hook; each step is timed, and the longest is the longest
// the program's windows would stall.
#include <poll.h>

#include <algorithm>
#include <cstdint>
#include <functional>

#include "platform/Clock.h"
#include "platform/EventFd.h"
#include "runtime/MxScheduler.h"

namespace bench {

class TTimedMainLoop {
 public:
  // Takes the scheduler's wake hook: make it once the line is quiet (no
  // thread may call the hook while it is set).
  explicit TTimedMainLoop(TMxScheduler& scheduler) : scheduler_(scheduler) {
    scheduler_.SetWakeHook([this] { wake_.Set(); });
  }

  // Steps until done() (true) or until giveUpUs have passed (false). Only
  // the steps taken while timed() holds are timed, every one without it.
  bool Run(const std::function<bool()>& done, int64_t giveUpUs, const std::function<bool()>& timed = {}) {
    pollfd wake{wake_.Fd(), POLLIN, 0};
    longestUs_ = 0;
    steps_ = 0;
    const int64_t start = platform::NowUs();
    while (!done()) {
      const int64_t before = platform::NowUs();
      if (before - start > giveUpUs) return false;
      const bool counted = !timed || timed();
      const bool idle = scheduler_.Idle();
      if (counted) {
        longestUs_ = std::max(longestUs_, platform::NowUs() - before);
        ++steps_;
      }
      if (!idle) continue;
      poll(&wake, 1, 1000);
      wake_.Drain();
    }
    return true;
  }
  int64_t LongestUs() const { return longestUs_; }
  int64_t Steps() const { return steps_; }

 private:
  TMxScheduler& scheduler_;
  platform::EventFd wake_;
  int64_t longestUs_ = 0;
  int64_t steps_ = 0;
};

}  // namespace bench
