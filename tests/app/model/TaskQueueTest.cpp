/*
 * Checks that TTaskQueue runs queued calls on its own task, one call per scheduler step in the
 * order queued, reports a throwing call as unhandled and goes on, and waits when its queue is
 * empty.
 */
#include <gtest/gtest.h>

#include "app/model/TaskQueue.h"
#include "tests/runtime/TaskTestKit.h"

namespace {

TEST(TaskQueue, RunsOneCallPerStepInOrderAndSurvivesAFailingCall) {
  TaskTestKit kit;
  TTaskQueue queue(kit.scheduler);
  std::string trace;
  int otherSteps = 0;
  // A second task stepping alongside the queue shows that the queue yields after each call.
  kit.Spawn([&](TMxTask&) { ++otherSteps; });
  queue.Enqueue(1, [&](int a) { trace += std::to_string(a); });
  queue.Enqueue(2, [&](int) { throw std::runtime_error("bad call"); });
  queue.Enqueue(3, [&](int a) { trace += std::to_string(a); });
  kit.Steps(2);
  EXPECT_EQ(trace, "1");
  EXPECT_EQ(otherSteps, 1) << "each call takes a step of its own";
  kit.Steps(4);
  EXPECT_EQ(trace, "13");
  EXPECT_EQ(kit.Unhandled(), (std::vector<std::string>{"bad call"}));
  // Dropping the other task lets the remaining steps go to the queue alone.
  kit.tasks.clear();
  kit.Steps(2);
  EXPECT_EQ(queue.Task().State(), tsWaiting) << "an empty queue waits";
  queue.Enqueue(4, [&](int a) { trace += std::to_string(a); });
  kit.Steps(1);
  EXPECT_EQ(trace, "134");
}

}  // namespace
