// 200 script tasks looping at once on the main scheduler while a 1 ms
// runtime timer keeps firing. Figures: the timer's lateness on the timer
// thread and how late a main-scheduler task the timer wakes gets its step
// (the goal for both: p99 at most 15 ms; a priority 0 task waits for at most
// the script slice that runs, one at the scripts' priority 2 for its turn
// among them), and each script's progress in both halves of the run (every
// script must progress in each).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Stats.h"
#include "platform/Clock.h"
#include "runtime/MxRuntime.h"
#include "runtime/MxScheduler.h"
#include "runtime/MxTask.h"
#include "runtime/MxTaskControl.h"
#include "runtime/MxTimer.h"
#include "script/RefObj.h"
#include "script/SLArray.h"
#include "script/Scalars.h"
#include "script/StorageManager.h"
#include "script/host/ScriptTask.h"
#include "script/host/ScriptTaskManager.h"

namespace {

constexpr int kScripts = 200;
constexpr int kRunMs = 5000;
constexpr double kGoalP99Ms = 15;

// A task on the main scheduler that the timer wakes: how long after the
// firing its step runs.
struct WokenTask {
  explicit WokenTask(int priority) : task(new TMxTask()) {
    task->SetPriority(priority);
    task->OnExecute = [this](TMxTask& t) {
      const int64_t fired = firedUs.exchange(0);
      if (fired != 0) late.push_back(static_cast<double>(platform::NowUs() - fired) / 1000.0);
      signal.SetState(false);
      t.WaitFor(signal, kMxInfinite);
    };
    task->Start();
  }
  void Fire() {
    int64_t expected = 0;
    if (firedUs.compare_exchange_strong(expected, platform::NowUs())) signal.SetState(true);
  }
  TMxSignal signal;
  std::atomic<int64_t> firedUs{0};
  std::vector<double> late;
  TMxTaskPtr task;
};

void RunUntil(TMxScheduler& scheduler, int64_t endMs) {
  while (platform::NowMs() < endMs) {
    if (scheduler.Idle()) std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

// Each script's loop counter n: the passes it has made.
std::vector<int64_t> Passes(const std::vector<std::unique_ptr<TScriptTask>>& tasks) {
  std::vector<int64_t> passes;
  for (const auto& task : tasks) {
    int64_t count = 0;
    try {
      if (auto* n = dynamic_cast<TSLNumber*>(task->GetContext()->Lookup("n"))) count = n->GetInteger();
    } catch (const std::exception&) {
      // Not defined yet: the script has not had its first slice.
    }
    passes.push_back(count);
  }
  return passes;
}

void Print(const char* what, std::vector<double>& samples, bool goal) {
  const size_t count = samples.size();
  const bench::Summary s = bench::Summarize(samples);
  std::printf("%-46s %7zu samples, ms: p50 %.2f  p99 %.2f  max %.2f", what, count, s.median, s.p99, s.max);
  if (goal) std::printf("   goal p99 <= %.0f: %s", kGoalP99Ms, bench::Verdict(s.p99 <= kGoalP99Ms));
  std::printf("\n");
}

}  // namespace

int main() {
  TMxScheduler scheduler;
  mxruntime::SetMainScheduler(&scheduler);
  {
    TStorageManager storage("/tmp/");
    TScriptTaskManager manager(storage);
    std::vector<std::unique_ptr<TScriptTask>> tasks;
    for (int i = 0; i < kScripts; ++i) {
      auto task = std::make_unique<TScriptTask>(storage, &manager);
      TSLRef<TSLObject> block(storage.TextToObject("[B /n 0 def [B /n n 1 add def ] loop ]"));
      task->SetBlock(dynamic_cast<TSLBlock*>(block.get()));
      task->SetContext(storage.CreateContext(false).get());
      task->Start();
      tasks.push_back(std::move(task));
    }

    WokenTask urgent(0);
    WokenTask normal(2);
    std::vector<double> timerLate;
    std::mutex timerLock;
    TMxTimer timer;
    int64_t dueUs = 0;
    timer.OnTimer = [&] {
      const int64_t now = platform::NowUs();
      {
        std::lock_guard<std::mutex> hold(timerLock);
        timerLate.push_back(static_cast<double>(now - dueUs) / 1000.0);
      }
      dueUs = timer.DueUs();
      urgent.Fire();
      normal.Fire();
    };
    TMxTimerQueue::Instance().Shutdown();
    timer.Start(1, true);
    dueUs = timer.DueUs();
    TMxTimerQueue::Instance().Restart();

    // Progress is read in both halves of the run: a script that ran early
    // and then starved does not count as progressing.
    const int64_t start = platform::NowMs();
    RunUntil(scheduler, start + kRunMs / 2);
    const std::vector<int64_t> half = Passes(tasks);
    RunUntil(scheduler, start + kRunMs);
    TMxTimerQueue::Instance().Shutdown();
    const std::vector<int64_t> end = Passes(tasks);

    std::printf("%d looping scripts, %d ms, one 1 ms periodic runtime timer\n", kScripts, kRunMs);
    Print("runtime timer lateness (timer thread)", timerLate, true);
    Print("main-scheduler task it wakes, priority 0", urgent.late, true);
    Print("main-scheduler task it wakes, priority 2", normal.late, false);
    std::vector<double> first;
    std::vector<double> second;
    int progressing = 0;
    for (size_t i = 0; i < end.size(); ++i) {
      first.push_back(static_cast<double>(half[i]));
      second.push_back(static_cast<double>(end[i] - half[i]));
      if (half[i] > 0 && end[i] > half[i]) ++progressing;
    }
    const bench::Summary a = bench::Summarize(first);
    const bench::Summary b = bench::Summarize(second);
    std::printf("loop passes per script, first half:  min %.0f  p50 %.0f  max %.0f\n", first.front(), a.median, a.max);
    std::printf("loop passes per script, second half: min %.0f  p50 %.0f  max %.0f\n", second.front(), b.median, b.max);
    std::printf("scripts progressing in both halves: %d of %d   %s\n", progressing, kScripts,
                bench::Verdict(progressing == kScripts));
    std::printf("loop passes of each script (task ID: passes):\n");
    for (size_t i = 0; i < end.size(); ++i)
      std::printf("%4u:%7lld%s", tasks[i]->GetID(), static_cast<long long>(end[i]),
                  i % 10 == 9 || i + 1 == end.size() ? "\n" : " ");
    for (auto& task : tasks) task->Abort();
    for (int i = 0; i < 4 * kScripts && manager.RunningCount() > 0; ++i) scheduler.Idle();
    tasks.clear();
    slruntime::RefObjManager().DrainPool();
  }
  mxruntime::SetMainScheduler(nullptr);
  return 0;
}
