/*
 * Checks how TMxScheduler picks and runs TMxTask steps, mostly through TaskTestKit, which spawns
 * tasks from a step function with a priority and an optional start and runs a given number of
 * scheduler steps. Lower priority numbers run first and equal ones take turns, and each test reads
 * the order of steps from a trace string or counters. Wrong calls are caught by RaisedText as
 * their raised text, and exceptions escaping a step land in the kit's Unhandled list.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "runtime/MxTaskControl.h"
#include "runtime/OurThread.h"
#include "tests/runtime/TaskTestKit.h"

namespace {

// Priority 0 is chosen over 4 on every step until H terminates on its third, so steps 4 and 5 go
// to L.
TEST(Scheduler, HigherPriorityStarvesLowerWhileItNeverWaits) {
  TaskTestKit kit;
  std::string trace;
  int highSteps = 0;
  kit.Spawn([&](TMxTask& t) {
    trace += 'H';
    if (++highSteps == 3) t.Terminate();
  }, 0);
  kit.Spawn([&](TMxTask&) { trace += 'L'; }, 4);
  kit.Steps(5);
  EXPECT_EQ(trace, "HHHLL");
}

TEST(Scheduler, SamePriorityTakesTurnsAndNewcomersQueueBehind) {
  TaskTestKit kit;
  std::string trace;
  kit.Spawn([&](TMxTask&) { trace += 'a'; });
  TMxTask& b = kit.Spawn([&](TMxTask&) { trace += 'b'; });
  TMxTask& c = kit.Spawn([&](TMxTask&) { trace += 'c'; }, 2, /*start=*/false);
  kit.Steps(3);
  b.Terminate();
  c.Start();  // joins behind a
  // After a, b, a the queue holds b then a; with b gone and c added behind a, the four steps run
  // a, c, a, c.
  kit.Steps(4);
  EXPECT_EQ(trace, "abaacac");
}

TEST(Scheduler, IdleReportsDoneOnlyWithoutReadyTasksAndWakesOnFirstReady) {
  TaskTestKit kit;
  EXPECT_TRUE(kit.scheduler.Idle());
  int steps = 0;
  TMxTask& t = kit.Spawn([&](TMxTask& self) {
    if (++steps == 2) self.Terminate();
  });
  kit.Spawn([](TMxTask&) {}, 2, false).Start();
  // The first Spawn takes the ready count from 0 to 1 and wakes the loop; the second start, from 1
  // to 2, does not.
  EXPECT_EQ(kit.Wakes(), 1) << "only the 0 -> 1 change of the ready count wakes the loop";
  EXPECT_FALSE(kit.scheduler.Idle());
  EXPECT_EQ(steps, 1);
  (void)t;
}

TEST(Scheduler, StepInsideAStepDoesNotReenter) {
  TaskTestKit kit;
  int depth = 0, maxDepth = 0, other = 0;
  kit.Spawn([&](TMxTask&) {
    ++depth;
    maxDepth = std::max(maxDepth, depth);
    // The nested Step returns without running a task: depth never reaches 2, and the second task
    // gets only the second of the two steps.
    kit.scheduler.Step();  // as a modal dialog's message pump would
    --depth;
  });
  kit.Spawn([&](TMxTask&) { ++other; });
  kit.Steps(2);
  EXPECT_EQ(maxDepth, 1);
  EXPECT_EQ(other, 1);
}

TEST(Scheduler, WrongTransitionsRaiseTheirTexts) {
  TaskTestKit kit;
  TMxTask& created = kit.Spawn([](TMxTask&) {}, 2, false);
  TMxTask& ready = kit.Spawn([](TMxTask&) {});
  TMxSignal signal;
  TMxSemaphore semaphore;
  EXPECT_EQ(RaisedText([&] { ready.Start(); }), "Can not start task");
  EXPECT_EQ(RaisedText([&] { created.Terminate(); }), "Task Terminate Error");
  EXPECT_EQ(RaisedText([&] { created.Sleep(10); }), "Task Sleep Error");
  EXPECT_EQ(RaisedText([&] { ready.SetPriority(1); }), "Task Set Priority Error");
  EXPECT_EQ(RaisedText([&] { created.SetPriority(5); }), "Invalid Priority Value");
  EXPECT_EQ(RaisedText([&] { created.WaitFor(signal, 10); }), "Task Suspend Error");
  EXPECT_EQ(RaisedText([&] { signal.Release(ready, 0); }), "Release Task Error");
  EXPECT_EQ(RaisedText([&] { semaphore.Release(ready); }), "Semaphore Release Error");
  // RaisedText gives an empty text when nothing is raised; 4 is accepted where 5 was not.
  EXPECT_EQ(RaisedText([&] { created.SetPriority(4); }), "");
  EXPECT_EQ(created.Priority(), 4);
}

TEST(Scheduler, TaskWithoutSchedulerNeedsTheMainOne) {
  mxruntime::SetMainScheduler(nullptr);
  EXPECT_EQ(RaisedText([] { MakeTask(); }), "Main Scheduler not created!");
  TMxScheduler main;
  mxruntime::SetMainScheduler(&main);
  auto task = MakeTask();
  EXPECT_EQ(&task->Scheduler(), &main);
  task.reset();
  mxruntime::SetMainScheduler(nullptr);
}

TEST(Scheduler, EscapingExceptionStopsOnlyThatTaskAndIsReported) {
  TaskTestKit kit;
  int other = 0;
  // The throw ends bad on its first step, and the other task gets the remaining two of the three
  // steps.
  TMxTask& bad = kit.Spawn([](TMxTask&) { throw std::runtime_error("boom"); });
  kit.Spawn([&](TMxTask&) { ++other; });
  kit.Steps(3);
  EXPECT_EQ(bad.State(), tsTerminated);
  EXPECT_EQ(other, 2);
  ASSERT_EQ(kit.Unhandled().size(), 1u);
  EXPECT_EQ(kit.Unhandled()[0], "boom");
}

struct CountedTask : TMxTask {
  CountedTask(TMxScheduler& s, int& deaths) : TMxTask(s), deaths_(deaths) {}
  // Counts destructor runs through the caller's counter, so a test can see when the task is really
  // freed.
  ~CountedTask() override { ++deaths_; }
  int& deaths_;
};

TEST(Scheduler, TaskFreedInsideItsOwnStepDiesAfterTheStep) {
  TaskTestKit kit;
  int deaths = 0;
  auto owned = MakeTask<CountedTask>(kit.scheduler, deaths);
  TMxTask* raw = owned.get();
  bool stepFinished = false;
  raw->OnExecute = [&](TMxTask&) {
    owned.reset();  // the owner goes away from inside the step
    // Freeing the owner inside the step does not destroy the task yet; the destructor runs once
    // the step returns, and the task leaves the ready list.
    EXPECT_EQ(deaths, 0) << "freed while its step still runs";
    stepFinished = true;
  };
  raw->Start();
  kit.Steps(1);
  EXPECT_TRUE(stepFinished);
  EXPECT_EQ(deaths, 1);
  EXPECT_EQ(kit.scheduler.ReadyCount(), 0u);
}

TEST(Scheduler, ThreadedSchedulerRunsOnItsNamedThreadAndSleepsWhenIdle) {
  TMxScheduler threaded("TalkScheduler");
  TMxSignal go;
  std::atomic<int> steps{0};
  std::atomic<bool> named{false};
  auto task = MakeTask(threaded);
  task->OnExecute = [&](TMxTask& t) {
    // 16 bytes is the pthread name limit including the terminator, and "TalkScheduler" fits in it.
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    named = std::string(name) == "TalkScheduler";
    ++steps;
    go.SetState(false);
    // Clearing go first makes the infinite wait suspend, so no further step comes until go is set
    // again.
    t.WaitFor(go, kMxInfinite);
  };
  task->Start();
  for (int i = 0; i < 200 && steps < 1; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(steps, 1);
  EXPECT_TRUE(named);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(steps, 1) << "a waiting task is not stepped";
  go.SetState(true);
  for (int i = 0; i < 200 && steps < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(steps, 2);
  // The scheduler's thread is stopped before the task is freed, so it no longer steps it.
  threaded.StopThread();
  task.reset();
}

}  // namespace
