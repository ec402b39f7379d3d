// Timer lateness with a full queue: 1,000 live timers, half periodic and half
// re-armed from their own OnTimer, intervals spread over 5-50 ms. Lateness is
// the firing time minus the due time the queue itself gave the timer.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "Stats.h"
#include "platform/Clock.h"
#include "platform/Threads.h"
#include "runtime/MxTimer.h"

namespace {

constexpr int kTimers = 1000;
constexpr int kRunMs = 3000;
constexpr double kGoalMs = 2;

std::vector<double> lateness;  // ms; only the timer thread appends

struct Probe {
  Probe(uint32_t interval, bool periodic) : interval(interval), periodic(periodic) {
    timer.OnTimer = [this] {
      lateness.push_back(static_cast<double>(platform::NowUs() - dueUs) / 1000.0);
      if (!this->periodic) timer.Start(this->interval, false);
      dueUs = timer.DueUs();
    };
  }
  void Start() {
    timer.Start(interval, periodic);
    dueUs = timer.DueUs();
  }
  uint32_t interval;
  bool periodic;
  int64_t dueUs = 0;  // of the next firing
  TMxTimer timer;
};

// The machine's own floor, for reading the figures above: how late a bare
// thread wakes from 1 ms sleeps over a stretch as long.
std::vector<double> BareSleepLateness() {
  using Clock = std::chrono::steady_clock;
  std::vector<double> late;
  const auto end = Clock::now() + std::chrono::milliseconds(kRunMs);
  while (Clock::now() < end) {
    const auto due = Clock::now() + std::chrono::milliseconds(1);
    std::this_thread::sleep_until(due);
    late.push_back(std::chrono::duration<double, std::milli>(Clock::now() - due).count());
  }
  return late;
}

}  // namespace

int main() {
  lateness.reserve(static_cast<size_t>(kTimers) * kRunMs / 5);
  std::mt19937 random(7);
  std::uniform_int_distribution<uint32_t> intervalMs(5, 50);
  std::vector<std::unique_ptr<Probe>> probes;
  for (int i = 0; i < kTimers; ++i) probes.push_back(std::make_unique<Probe>(intervalMs(random), i % 2 == 0));

  // The timer thread is held while arming, so no OnTimer reads a due time
  // before Start() has stored it.
  TMxTimerQueue::Instance().Shutdown();
  for (auto& p : probes) p->Start();
  const long long cpuBefore = platform::ProcessCpuUs();
  const int64_t start = platform::NowUs();
  TMxTimerQueue::Instance().Restart();
  std::this_thread::sleep_for(std::chrono::milliseconds(kRunMs));
  TMxTimerQueue::Instance().Shutdown();  // joins the timer thread: no firing runs past here
  const double cpuPercent =
      100.0 * static_cast<double>(platform::ProcessCpuUs() - cpuBefore) / static_cast<double>(platform::NowUs() - start);

  const size_t firings = lateness.size();
  const bench::Summary s = bench::Summarize(lateness);
  std::printf("timer lateness, %d live timers (5-50 ms), %zu firings in %.1f s, ms: median %.2f  p99 %.2f  max %.2f"
              "  (goal <= %.0f ms)  %s\n",
              kTimers, firings, kRunMs / 1000.0, s.median, s.p99, s.max, kGoalMs, bench::Verdict(s.max <= kGoalMs));
  std::printf("timer thread CPU meanwhile: %.1f %% of one core\n", cpuPercent);
  probes.clear();

  std::vector<double> bare = BareSleepLateness();
  const bench::Summary b = bench::Summarize(bare);
  std::printf("for reference, a bare thread's 1 ms sleeps on this machine, lateness ms: median %.2f  p99 %.2f  max %.2f\n",
              b.median, b.p99, b.max);
  return 0;
}
