/*
 * Tests TMxTimer, whose OnTimer handlers run on a timer thread. The tests check deadline order
 * with ties in start order, that a timer never fires early, that arming wakes a sleeping thread
 * only for an earlier deadline, that a periodic timer counts its next deadline from the firing,
 * and that Stop and the destructor keep handlers from running afterwards. A throwing handler must
 * be logged while the thread goes on. Results cross threads through atomics or the mutex-guarded
 * Recorder, and the test waits on them with WaitFor.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "platform/Clock.h"
#include "runtime/MxTimer.h"
#include "tests/runtime/TaskTestKit.h"

namespace {

using namespace std::chrono_literals;

// Polls every millisecond until pred holds, and returns false once ms milliseconds have passed
// without it.
bool WaitFor(const std::function<bool()>& pred, int ms = 2000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// Collects firing ids in order under a mutex, since the handlers append on the timer thread while
// the test reads Size.
struct Recorder {
  std::mutex lock;
  std::vector<int> order;
  void Add(int id) {
    std::lock_guard g(lock);
    order.push_back(id);
  }
  size_t Size() {
    std::lock_guard g(lock);
    return order.size();
  }
};

TEST(Timer, FireInDeadlineOrderAndEqualDeadlinesInStartOrder) {
  Recorder rec;
  constexpr int kCount = 60;
  std::vector<std::unique_ptr<TMxTimer>> timers;
  std::vector<uint32_t> intervals;
  // The fixed seed makes every run use the same intervals, each 30, 40, 50 or 60 ms.
  std::mt19937 rng(7);
  for (int i = 0; i < kCount; ++i) {
    timers.push_back(std::make_unique<TMxTimer>());
    timers.back()->OnTimer = [&rec, i] { rec.Add(i); };
    intervals.push_back(30 + (rng() % 4) * 10);  // many share a deadline
  }
  // Start them within one millisecond tick so equal intervals mean equal Due.
  int64_t t0;
  // Starts all 60 again if the millisecond clock moved during the loop, but only while none has
  // fired yet, since a restart would then split the record.
  do {
    t0 = platform::NowMs();
    for (int i = 0; i < kCount; ++i) timers[i]->Start(intervals[i], false);
  } while (platform::NowMs() != t0 && (rec.Size() == 0));
  ASSERT_TRUE(WaitFor([&] { return rec.Size() == kCount; }));
  std::vector<int> expected(kCount);
  for (int i = 0; i < kCount; ++i) expected[i] = i;
  // Sorting the ids by DueUs with stable_sort keeps equal deadlines in id order, so if timers 2
  // and 5 both wait 40 ms, 2 is expected first.
  std::stable_sort(expected.begin(), expected.end(),
                   [&](int a, int b) { return timers[a]->DueUs() < timers[b]->DueUs(); });
  EXPECT_EQ(rec.order, expected);
}

TEST(Timer, NeverFiresBeforeItsIntervalHasPassed) {
  // Short intervals, where rounding to a millisecond tick would most likely let a timer fire
  // early, are tried 20 times each.
  for (uint32_t interval : {1u, 2u, 5u}) {
    for (int round = 0; round < 20; ++round) {
      TMxTimer timer;
      std::atomic<int64_t> firedUs{0};
      timer.OnTimer = [&] { firedUs = platform::NowUs(); };
      const int64_t startUs = platform::NowUs();
      timer.Start(interval, false);
      ASSERT_TRUE(WaitFor([&] { return firedUs != 0; }));
      // For an interval of 2 ms this demands at least 2000 µs between Start and the firing.
      EXPECT_GE(firedUs - startUs, int64_t{interval} * 1000) << "interval " << interval;
    }
  }
}

// The timer thread is woken only for a deadline earlier than the one it
// sleeps towards: an earlier one must still fire on time, and a later one
// after the awaited timer was stopped must still fire.
TEST(Timer, ArmingWhileTheThreadSleepsTowardsAnotherDeadline) {
  struct Case {
    const char* what;
    uint32_t awaited;   // armed first, so that the thread sleeps towards it
    bool stopAwaited;
    uint32_t armed;     // armed once the thread sleeps
  };
  // In the first case the thread sleeps towards 5000 ms, so a 20 ms timer must wake it. In the
  // second the awaited 40 ms timer is stopped, and the 120 ms one, later than the deadline slept
  // towards, must still fire. Both allow one second of lateness.
  for (const Case& c : {Case{"an earlier deadline", 5000, false, 20}, Case{"a later deadline", 40, true, 120}}) {
    TMxTimer awaited, armed;
    std::atomic<int64_t> firedUs{0};
    awaited.OnTimer = [] {};
    armed.OnTimer = [&] { firedUs = platform::NowUs(); };
    awaited.Start(c.awaited, false);
    // Lets the timer thread reach its sleep towards the awaited deadline.
    std::this_thread::sleep_for(10ms);
    if (c.stopAwaited) awaited.Stop();
    const int64_t startUs = platform::NowUs();
    armed.Start(c.armed, false);
    ASSERT_TRUE(WaitFor([&] { return firedUs != 0; }, 3000)) << c.what;
    EXPECT_GE(firedUs - startUs, int64_t{c.armed} * 1000) << c.what;
    EXPECT_LT(firedUs - startUs, int64_t{c.armed} * 1000 + 1'000'000) << c.what;
    awaited.Stop();
  }
}

TEST(Timer, PeriodicTimerCountsItsNextDeadlineFromTheFiring) {
  TMxTimer timer;
  std::atomic<int> fired{0};
  std::atomic<int64_t> dueSeenAtSecond{0};
  int64_t firstFire = 0;
  timer.OnTimer = [&] {
    if (++fired == 1) {
      firstFire = platform::NowMs();
      // The handler takes 15 of the 20 ms period, and the check below requires at least 20 ms
      // between the first and second firings.
      std::this_thread::sleep_for(15ms);  // a slow handler must not shorten the period
    } else if (fired == 2) {
      dueSeenAtSecond = platform::NowMs();
    }
  };
  timer.Start(20, true);
  ASSERT_TRUE(WaitFor([&] { return fired >= 2; }));
  timer.Stop();
  EXPECT_GE(dueSeenAtSecond - firstFire, 20);
  // Counts up to the Stop, so any later firing shows as a difference.
  const int after = fired;
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(fired, after) << "a stopped periodic timer fires no more";
}

TEST(Timer, StoppedTimerDoesNotFire) {
  TMxTimer timer;
  std::atomic<int> fired{0};
  timer.OnTimer = [&] { ++fired; };
  timer.Start(10, false);
  EXPECT_TRUE(timer.Active());
  timer.Stop();
  EXPECT_FALSE(timer.Active());
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(fired, 0);
}

TEST(Timer, DestructorWaitsForAFiringInProgress) {
  auto timer = std::make_unique<TMxTimer>();
  std::atomic<bool> inFire{false}, fireDone{false};
  timer->OnTimer = [&] {
    inFire = true;
    std::this_thread::sleep_for(30ms);
    fireDone = true;
  };
  // An interval of 0 fires at once. reset then destroys the timer while the handler sleeps, and
  // fireDone must already be set when it returns.
  timer->Start(0, false);
  ASSERT_TRUE(WaitFor([&] { return inFire.load(); }));
  timer.reset();
  EXPECT_TRUE(fireDone) << "the timer was freed while its handler ran";
}

TEST(Timer, FailingHandlerIsLoggedAndTheThreadGoesOn) {
  TaskTestKit kit;  // captures the runtime's error reports
  TMxTimer bad, good;
  std::atomic<bool> goodFired{false};
  bad.OnTimer = [] { throw std::runtime_error("handler broke"); };
  good.OnTimer = [&] { goodFired = true; };
  // The failing timer fires first. The good one fires 5 ms later on the same thread, and exactly
  // one error report is expected.
  bad.Start(0, false);
  good.Start(5, false);
  ASSERT_TRUE(WaitFor([&] { return goodFired.load(); }));
  ASSERT_EQ(kit.Errors().size(), 1u);
  EXPECT_NE(kit.Errors()[0].find("handler broke"), std::string::npos);
}

}  // namespace
