#pragma once
// The program's headless main loop on a thread of its own: steps an
// unthreaded scheduler while tasks are ready and sleeps in poll() on the
// eventfd its wake hook writes. Benchmarks measure wake-ups through it.
#include <poll.h>

#include <atomic>
#include <thread>

#include "platform/EventFd.h"
#include "runtime/MxScheduler.h"

class HeadlessLoop {
 public:
  explicit HeadlessLoop(TMxScheduler& scheduler) : scheduler_(scheduler) {
    scheduler_.SetWakeHook([this] { event_.Set(); });
    thread_ = std::thread([this] { Run(); });
  }
  ~HeadlessLoop() {
    stop_ = true;
    event_.Set();
    thread_.join();
  }

 private:
  void Run() {
    pollfd pfd{event_.Fd(), POLLIN, 0};
    while (!stop_) {
      if (!scheduler_.Idle()) continue;
      poll(&pfd, 1, -1);
      event_.Drain();
    }
  }
  TMxScheduler& scheduler_;
  platform::EventFd event_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};
