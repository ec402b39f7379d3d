// Wake latency: from another thread setting a signal to the step of the task
// waiting on it. Measured on a threaded scheduler and on the unthreaded one
// driven as the headless program drives it: step while tasks are ready,
// otherwise sleep in poll() on an eventfd that the wake hook writes.
#include <poll.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <thread>
#include <vector>

#include "HeadlessLoopThread.h"
#include "Stats.h"
#include "platform/Clock.h"
#include "platform/EventFd.h"
#include "runtime/MxScheduler.h"
#include "runtime/MxTask.h"
#include "runtime/MxTaskControl.h"

namespace {

constexpr int kSamples = 2000;
constexpr double kGoalMedianUs = 20;

// A task that records how long ago the signal was set each time it runs,
// then clears the signal and waits on it again.
struct Probe {
  explicit Probe(TMxScheduler& scheduler) : task(MakeTask(scheduler)) {
    samples.reserve(kSamples);
    task->OnExecute = [this](TMxTask& self) {
      if (const int64_t at = setAt.exchange(0)) {
        samples.push_back(static_cast<double>(platform::NowUs() - at));
        taken.fetch_add(1, std::memory_order_release);
      }
      signal.SetState(false);
      self.WaitFor(signal, kMxInfinite);
    };
  }
  TMxSignal signal;
  std::atomic<int64_t> setAt{0};  // NowUs() just before the set; 0 = no sample pending
  std::atomic<int> taken{0};
  std::vector<double> samples;  // written by the task's thread, read once all are taken
  TMxTaskPtr task;
};


// Polls gently so the measuring thread does not compete for a core.
bool AwaitFor(const std::function<bool()>& done) {
  const int64_t deadline = platform::NowMs() + 2000;
  while (!done()) {
    if (platform::NowMs() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
  return true;
}

bool Measure(Probe& probe) {
  std::mt19937 random(20240521);
  std::uniform_int_distribution<int> gapUs(200, 1000);
  for (int i = 0; i < kSamples; ++i) {
    if (!AwaitFor([&] { return probe.signal.WaitCount() == 1; })) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(gapUs(random)));
    probe.setAt.store(platform::NowUs());
    probe.signal.SetState(true);
    if (!AwaitFor([&] { return probe.taken.load(std::memory_order_acquire) > i; })) return false;
  }
  return true;
}

bool Report(const char* label, Probe& probe, bool measured) {
  if (!measured) {
    std::printf("wake latency, %s: the task did not run within 2 s of its signal\n", label);
    return false;
  }
  const bench::Summary s = bench::Summarize(probe.samples);
  std::printf("wake latency, %s, µs: median %.1f  p90 %.1f  p99 %.1f  max %.1f  (goal: median <= %.0f µs)  %s\n",
              label, s.median, s.p90, s.p99, s.max, kGoalMedianUs, bench::Verdict(s.median <= kGoalMedianUs));
  return true;
}

}  // namespace

int main() {
  bool ok = true;
  {
    TMxScheduler talk("TalkScheduler");
    Probe probe(talk);
    probe.task->Start();
    const bool measured = Measure(probe);
    talk.StopThread();  // before the task goes, so no step can run during its destruction
    ok &= Report("threaded scheduler", probe, measured);
  }
  {
    TMxScheduler main;
    Probe probe(main);
    bool measured;
    {
      HeadlessLoop loop(main);  // sets the wake hook, which must precede the start
      probe.task->Start();
      measured = Measure(probe);
    }
    ok &= Report("unthreaded scheduler, poll() loop", probe, measured);
  }
  TMxTimerQueue::Instance().Shutdown();
  return ok ? 0 : 1;
}
