/*
 * Checks how tasks wait on TMxSignal and TMxSemaphore, sleep, time out and are stopped, all run by
 * TaskTestKit. Most tests use Waiter: its task waits once on its first step and, once released,
 * records the wait result on its next step, adds its name to a shared trace and terminates, so the
 * trace gives the release order. When a wait is answered without suspending, the result is read in
 * that same step instead. The last test races timeouts against a setter thread to show that each
 * wait ends exactly once.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "platform/Clock.h"
#include "runtime/MxTaskControl.h"
#include "tests/runtime/TaskTestKit.h"

namespace {

// A task that waits once on a control with a timeout and records the result.
struct Waiter {
  Waiter(TaskTestKit& kit, TMxTaskControl& control, int32_t timeout, std::string& trace, char name)
      : task(kit.Spawn([this, &control, timeout, &trace, name](TMxTask& t) {
          if (!waited) {
            waited = true;
            // OnSuspend runs when WaitFor suspends the task, so an unchanged count means the wait
            // was answered at once and its result is already final.
            const int before = suspends;
            t.WaitFor(control, timeout);
            if (suspends == before) result = t.WaitResult();  // granted or refused at once
            return;
          }
          result = t.WaitResult();
          trace += name;
          t.Terminate();
        })) {
    task.OnSuspend = [this](TMxTask&) { ++suspends; };
  }
  TMxTask& task;
  std::atomic<int> suspends{0};
  bool waited = false;
  // -1 means no result yet, which is what a suspended wait leaves.
  int result = -1;
};

TEST(Signal, PollOnClearSignalLeavesTheTaskReadyWithResult2) {
  TaskTestKit kit;
  TMxSignal signal;
  std::string trace;
  // kMxPoll does not suspend on a clear signal: the task stays ready, is not queued on the signal,
  // and gets wrNotAvailable.
  Waiter w(kit, signal, kMxPoll, trace, 'a');
  kit.Steps(1);
  EXPECT_EQ(w.task.State(), tsReady);
  EXPECT_EQ(w.result, wrNotAvailable);
  EXPECT_EQ(signal.WaitCount(), 0u);
}

TEST(Signal, SettingReleasesAllWaitersInArrivalOrderAndStaysSet) {
  TaskTestKit kit;
  TMxSignal signal;
  std::string trace;
  Waiter a(kit, signal, kMxInfinite, trace, 'a');
  Waiter b(kit, signal, kMxInfinite, trace, 'b');
  Waiter c(kit, signal, 5000, trace, 'c');
  kit.Steps(3);
  EXPECT_EQ(signal.WaitCount(), 3u);
  EXPECT_EQ(kit.scheduler.ReadyCount(), 0u);
  // Setting releases all three waiters, the one with a 5000 ms timeout too, and the next three
  // steps run them in the order they came.
  signal.SetState(true);
  kit.Steps(3);
  EXPECT_EQ(trace, "abc");
  EXPECT_EQ(a.result, wrGranted);
  EXPECT_EQ(c.result, wrGranted);
  Waiter late(kit, signal, kMxInfinite, trace, 'd');
  kit.Steps(1);
  EXPECT_EQ(late.result, wrGranted) << "a set signal grants at once";
}

TEST(Semaphore, OwnershipPassesToTheFirstWaiterOnly) {
  TaskTestKit kit;
  TMxSemaphore sem;
  std::string trace;
  Waiter owner(kit, sem, kMxInfinite, trace, 'o');
  Waiter first(kit, sem, kMxInfinite, trace, '1');
  Waiter second(kit, sem, kMxInfinite, trace, '2');
  kit.Steps(3);
  EXPECT_TRUE(sem.IsOwner(owner.task));
  EXPECT_EQ(sem.WaitCount(), 2u);
  // A release by the owner hands ownership to the first queued waiter and makes it ready; the
  // second keeps waiting.
  sem.Release(owner.task);
  EXPECT_TRUE(sem.IsOwner(first.task));
  EXPECT_EQ(sem.WaitCount(), 1u);
  EXPECT_EQ(first.task.State(), tsReady);
  EXPECT_EQ(second.task.State(), tsWaiting);
  sem.Release(first.task);
  EXPECT_TRUE(sem.IsOwner(second.task));
  sem.Release(second.task);
  EXPECT_EQ(sem.Owner(), nullptr);
}

TEST(TaskControl, DestroyingAControlReleasesWaitersWithResult3) {
  TaskTestKit kit;
  auto signal = std::make_unique<TMxSignal>();
  std::string trace;
  Waiter a(kit, *signal, kMxInfinite, trace, 'a');
  Waiter b(kit, *signal, 10000, trace, 'b');
  kit.Steps(2);
  // Destroying the signal ends both waits with wrDestroyed, with or without a finite timeout, in
  // arrival order.
  signal.reset();
  kit.Steps(2);
  EXPECT_EQ(trace, "ab");
  EXPECT_EQ(a.result, wrDestroyed);
  EXPECT_EQ(b.result, wrDestroyed);
}

TEST(TaskControl, StoppingAWaitingTaskCancelsWithResult4AndTerminates) {
  TaskTestKit kit;
  TMxSignal signal;
  std::string trace;
  Waiter a(kit, signal, 10000, trace, 'a');
  kit.Steps(1);
  // Stop ends the wait at once: the task is terminated, taken off the signal's queue and not made
  // ready.
  a.task.Stop();
  EXPECT_EQ(a.task.State(), tsTerminated);
  EXPECT_EQ(a.task.WaitResult(), wrCancelled);
  EXPECT_EQ(signal.WaitCount(), 0u);
  EXPECT_EQ(kit.scheduler.ReadyCount(), 0u);
}

TEST(TaskControl, StoppingASleepingTaskEndsTheSleepForGood) {
  TaskTestKit kit;
  int steps = 0;
  TMxTask& t = kit.Spawn([&](TMxTask& self) {
    ++steps;
    self.Sleep(20);
  });
  kit.Steps(1);
  EXPECT_EQ(t.State(), tsWaiting);
  t.Stop();
  EXPECT_EQ(t.State(), tsTerminated);
  EXPECT_EQ(t.WaitResult(), wrCancelled);
  // 40 ms is twice the sleep, long enough for its timer to have fired had Stop not cancelled it.
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  EXPECT_EQ(kit.scheduler.ReadyCount(), 0u) << "the stopped sleep must not wake the task";
  EXPECT_EQ(t.State(), tsTerminated);
  EXPECT_EQ(steps, 1);
}

TEST(TaskControl, SleepEndsWithResult0AfterItsTime) {
  TaskTestKit kit;
  int64_t woke = 0, slept = 0;
  kit.Spawn([&](TMxTask& self) {
    if (slept == 0) {
      slept = platform::NowMs();
      self.Sleep(30);
      return;
    }
    woke = platform::NowMs();
    EXPECT_EQ(self.WaitResult(), wrGranted);
    self.Terminate();
  });
  ASSERT_TRUE(kit.RunUntil([&] { return woke != 0; }));
  EXPECT_GE(woke - slept, 30);
}

TEST(TaskControl, ZeroTimeoutSuspendsAndTimesOutAtTheTimersNextTurn) {
  TaskTestKit kit;
  TMxSignal signal;
  std::string trace;
  std::atomic<int> timeoutHooks{0};
  Waiter w(kit, signal, 0, trace, 'w');
  w.task.OnTimeout = [&](TMxTask&) { ++timeoutHooks; };
  kit.Steps(1);
  // Timeout 0 is not a poll: the task suspends, and its result stays unset until the timer's next
  // turn ends the wait with wrTimeout.
  EXPECT_EQ(w.result, -1) << "timeout 0 suspends the task";
  ASSERT_TRUE(kit.RunUntil([&] { return !trace.empty(); }));
  EXPECT_EQ(w.result, wrTimeout);
  EXPECT_EQ(timeoutHooks, 1);
  EXPECT_EQ(signal.WaitCount(), 0u);
}

TEST(TaskControl, SignalSetOnAnotherThreadWakesTheLoop) {
  TaskTestKit kit;
  TMxSignal signal;
  std::string trace;
  Waiter w(kit, signal, kMxInfinite, trace, 'w');
  kit.Steps(1);
  const int wakesBefore = kit.Wakes();
  std::thread setter([&] { signal.SetState(true); });
  setter.join();
  // A set from another thread wakes the loop exactly once; the waiting task itself runs only when
  // the loop steps.
  EXPECT_EQ(kit.Wakes(), wakesBefore + 1);
  ASSERT_TRUE(kit.RunUntil([&] { return !trace.empty(); }));
  EXPECT_EQ(w.result, wrGranted);
}

// Timeouts that fire while another thread grants the same wait: every wait
// ends exactly once, with 0 or 1, and a late timeout never ends the next
// wait on the same control.
TEST(TaskControl, TimeoutsRacingGrantsEndEachWaitExactlyOnce) {
  TaskTestKit kit;
  TMxSignal signal;
  constexpr int kRounds = 300;
  int round = 0, granted = 0, timedOut = 0, wrong = 0;
  std::atomic<int> armed{-1};
  // Odd rounds wait without timeout: a result 1 there is a stale firing of
  // the previous round's timer.
  kit.Spawn([&](TMxTask& t) {
    // Each step after the first counts the result of the previous round's wait; a timeout in an
    // infinite round is counted as wrong.
    if (round > 0) {
      const uint8_t r = t.WaitResult();
      const bool infinite = round % 2 == 1;
      if (r == wrGranted)
        ++granted;
      else if (r == wrTimeout && !infinite)
        ++timedOut;
      else
        ++wrong;
    }
    if (round == kRounds) {
      t.Terminate();
      return;
    }
    ++round;
    // Clearing the signal before each wait keeps an earlier set from granting this one at once.
    signal.SetState(false);
    // 0..2 ms: the timer and the setter collide.
    t.WaitFor(signal, round % 2 == 1 ? kMxInfinite : (round / 2) % 3);
    // armed changes only after WaitFor, so the setter sets once per round, after that round's wait
    // has begun.
    armed = round;
  });
  std::atomic<bool> stop{false};
  std::thread setter([&] {
    int seen = -1;
    while (!stop) {
      const int r = armed.load();
      if (r != seen) {
        seen = r;
        // The delay (r * 37) % 2500 µs spreads the sets over 0 to 2.5 ms, so round 4 sets after
        // 148 µs; they land before, at and after the 0 to 2 ms timeouts.
        std::this_thread::sleep_for(std::chrono::microseconds((r * 37) % 2500));
        signal.SetState(true);
      } else {
        std::this_thread::yield();
      }
    }
  });
  // Done once round 300's result has been counted and the terminated task is no longer ready,
  // within a 20000 ms limit.
  ASSERT_TRUE(kit.RunUntil([&] { return round == kRounds && kit.scheduler.ReadyCount() == 0; }, 20000));
  stop = true;
  setter.join();
  EXPECT_EQ(granted + timedOut, kRounds);
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(timedOut, 0);
  EXPECT_TRUE(kit.Errors().empty()) << kit.Errors()[0];
}

}  // namespace
