// The unthreaded scheduler's own cost per step: eight tasks that are always
// ready and whose step only counts, driven through Step() and through Idle()
// (what the main loop calls).
#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

#include "Stats.h"
#include "platform/Clock.h"
#include "runtime/MxScheduler.h"
#include "runtime/MxTask.h"

namespace {

constexpr int kTasks = 8;
constexpr double kGoalStepsPerSecond = 10e6;
constexpr int64_t kRunUs = 1000000;

// Calls drive() in batches for about a second; the rate counts the steps
// that actually ran, not the calls.
double StepsPerSecond(const std::function<void()>& drive, const uint64_t& steps) {
  const uint64_t before = steps;
  const int64_t start = platform::NowUs();
  int64_t now = start;
  while (now - start < kRunUs) {
    for (int i = 0; i < 10000; ++i) drive();
    now = platform::NowUs();
  }
  return static_cast<double>(steps - before) * 1e6 / static_cast<double>(now - start);
}

void Print(const char* how, double rate) {
  std::printf("scheduler steps/s (%d trivial tasks, one core, %s): %.1f M  (goal >= %.0f M)  %s\n",
              kTasks, how, rate / 1e6, kGoalStepsPerSecond / 1e6,
              bench::Verdict(rate >= kGoalStepsPerSecond));
}

}  // namespace

int main() {
  uint64_t steps = 0;
  {
    TMxScheduler scheduler;
    std::vector<TMxTaskPtr> tasks;
    for (int i = 0; i < kTasks; ++i) {
      tasks.push_back(MakeTask(scheduler));
      tasks.back()->OnExecute = [&steps](TMxTask&) { ++steps; };
      tasks.back()->Start();
    }
    Print("Step()", StepsPerSecond([&] { scheduler.Step(); }, steps));
    Print("Idle()", StepsPerSecond([&] { scheduler.Idle(); }, steps));
  }
  TMxTimerQueue::Instance().Shutdown();
  return 0;
}
