/*
 * Tests for an execute control that runs its OnExecute and OnIdle handlers as scheduler tasks. A
 * control made with a wait object starts asleep and wakes only on Continue with that same object.
 * Wait, Continue and Execute refuse calls made in the wrong state, each with a fixed text. One
 * case carries an operation across a pooled service client's turn. Another shows a throwing
 * OnExecute reaching the message sink, after which the control is idle again.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "devices/ExecuteControl.h"
#include "devices/ServiceClientPool.h"
#include "runtime/Exception.h"
#include "runtime/MxScheduler.h"
#include "tests/devices/DeviceTestKit.h"

namespace {

class ExecuteControlTest : public ::testing::Test {
 protected:
  // A limit of 200 steps bounds any case whose control never runs out of ready work.
  int Pump(int maxSteps = 200) { return devtest::Pump(scheduler, maxSteps); }
  // Appends one entry per handler call, so a test can compare both the order and the count of idle
  // and execute runs.
  void Record(TExecuteControl& control) {
    control.OnIdle = [this](TExecuteControl&, void*) { events.push_back("idle"); };
    control.OnExecute = [this](TExecuteControl&, void*) { events.push_back("execute"); };
  }
  TMxScheduler scheduler;
  std::vector<std::string> events;
  // This member is declared before messages, which refers into it. Members are initialised in
  // declaration order, so the reference binds to a vector that already exists.
  devtest::ShownMessages shown;
  std::vector<std::string>& messages = shown.texts;
};

TEST_F(ExecuteControlTest, AControlMadeWithAWaitObjectSleepsUntilContinuedWithIt) {
  int item = 0, other = 0;
  TExecuteControl control(scheduler, &item);
  Record(control);
  // The control was made with a wait object, so pumping runs no handler until Continue receives
  // that object.
  Pump();
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(control.WaitObject(), &item);
  EXPECT_EQ(RaisedText([&] { control.Continue(&other); }), "TExecuteControl.Continue: waiting object missmatch");
  EXPECT_EQ(RaisedText([&] { control.Wait(&other); }), "TExecuteControl.Wait: already in wait state");
  control.Continue(&item);
  Pump();
  EXPECT_EQ(events, std::vector<std::string>{"idle"});  // once, then it sleeps
  EXPECT_EQ(RaisedText([&] { control.Continue(&item); }), "TExecuteControl.Continue: not in wait state");
  EXPECT_EQ(RaisedText([&] { control.Wait(nullptr); }), "TExecuteControl.Wait: need a valid object reference");
}

TEST_F(ExecuteControlTest, AMultiStepOperationWaitsForAClientTurn) {
  TMxScheduler& s = scheduler;
  TServiceProvider provider(s);
  TServiceClientPool pool;
  TExecuteControl control(s);
  int step = 0;
  std::vector<std::string> trace;
  control.OnExecute = [&](TExecuteControl& c, void* arg) {
    trace.push_back("step " + std::to_string(step) + (arg == &provider ? " arg" : ""));
    switch (step++) {
      case 0:
        // KeepExecuting keeps the operation open, so after Continue the handler runs again as step
        // 1 and still receives Arg.
        c.KeepExecuting = true;
        c.Wait(&provider);  // until the turn starts
        pool.RequestClient(provider, [&](TServiceClient& client) {
          trace.push_back("turn");
          provider.BeginUpdate();
          provider.EndOfUpdate();
          client.Release();
          // This continues with the same object that Wait received. Any other object is refused,
          // as the first test shows.
          c.Continue(&provider);
        });
        break;
      default:
        c.KeepExecuting = false;
        break;
    }
  };
  control.Arg = &provider;
  Pump();
  // The first Execute starts the operation. A second one, made before the control is idle again,
  // is refused.
  EXPECT_EQ(RaisedText([&] { control.Execute(); }), "");
  EXPECT_EQ(RaisedText([&] { control.Execute(); }), "TExecuteControl.Execute: not in idle state");
  Pump();
  EXPECT_EQ(trace, (std::vector<std::string>{"step 0 arg", "turn", "step 1 arg"}));
  EXPECT_EQ(control.State(), TExecuteControl::esIdle);
  // The client's Release returned it to the pool, so one idle client is left there.
  EXPECT_EQ(pool.IdleCount(), 1u);
}

TEST_F(ExecuteControlTest, AFailingOperationIsReportedAndTheControlIsIdleAgain) {
  TExecuteControl control(scheduler);
  control.OnExecute = [](TExecuteControl& c, void*) {
    c.KeepExecuting = true;
    // KeepExecuting is set, but the throw still ends the operation: the text goes to the message
    // sink and the control goes back to esIdle.
    throw Exception("operation failed");
  };
  std::string logged;
  control.OnText = [&](const std::string& text) { logged = text; };
  control.Log("hello");
  control.Execute();
  Pump();
  EXPECT_EQ(messages, std::vector<std::string>{"operation failed"});
  EXPECT_EQ(control.State(), TExecuteControl::esIdle);
  EXPECT_EQ(logged, "hello");
  // Nothing is ready once the failed operation is over, so a further pump takes zero steps.
  EXPECT_EQ(Pump(), 0);
}

}  // namespace
