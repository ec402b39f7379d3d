/*
 * Drives single TScriptTask objects on the fixture's hand-stepped scheduler: start and finish
 * callbacks, parameters and results, misuse, load errors, abort from outside and from the script,
 * timed and continued waits, several tasks at once, the log procedure, and freeing a task from or
 * after its own finish. A test starts a task and steps until IsRunning is false. It then checks
 * Failed, the error message or the popped result. Many tests then give the same task a new block
 * and start it again.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "script/Scalars.h"
#include "tests/script/host/ScriptTaskKit.h"

namespace {

// Answers -999 when the result is not a TSLLongint, so a missing or wrong result fails the
// comparison with a visible value.
int64_t PopInt(TScriptTaskInterface& task) {
  TSLObject* result = task.PopResult();
  auto* integer = dynamic_cast<TSLLongint*>(result);
  return integer ? integer->GetInteger() : -999;
}

TEST_F(ScriptTaskTest, ScriptRunsToItsEndWithOneStartAndOneFinish) {
  TScriptTask& task = NewTask("1 2 add");
  std::vector<std::string> events;
  // IsRunning is recorded inside OnStart; the '1' shows the task already counts as running when
  // the handler is called.
  task.OnStart = [&](TScriptTaskInterface& t) { events.push_back("start " + std::to_string(t.IsRunning())); };
  task.OnFinish = [&](TScriptTaskInterface& t) { events.push_back("finish " + std::to_string(t.Failed)); };
  EXPECT_FALSE(task.IsRunning());
  task.Start();
  EXPECT_TRUE(task.IsRunning());
  ASSERT_TRUE(StepUntil([&] { return !task.IsRunning(); }));
  // Steps on after the end so that a second finish, if any, would be recorded too.
  StepFor(20);
  EXPECT_EQ(events, (std::vector<std::string>{"start 1", "finish 0"}));
  EXPECT_EQ(PopInt(task), 3);
  EXPECT_EQ(task.GetErrorMessage(), "");
}

TEST_F(ScriptTaskTest, ParametersArePushedAndTheTaskRunsAgainWithANewBlock) {
  // 'mul' takes its operands from the parameters pushed before Start: 6 and 7 give 42.
  TScriptTask& task = NewTask("mul");
  task.PushParameter(TSLRef<TSLObject>(new TSLLongint(false, 6)).get());
  task.PushParameter(TSLRef<TSLObject>(new TSLLongint(false, 7)).get());
  task.Start();
  ASSERT_TRUE(StepUntil([&] { return !task.IsRunning(); }));
  EXPECT_EQ(PopInt(task), 42);
  // Give swaps the block and keeps the context, so the same task runs again; 5 1 sub gives 4.
  Give(task, "5 1 sub");
  task.Start();
  ASSERT_TRUE(StepUntil([&] { return !task.IsRunning(); }));
  EXPECT_FALSE(task.Failed);
  EXPECT_EQ(PopInt(task), 4);
}

TEST_F(ScriptTaskTest, MisuseRaisesItsMessage) {
  TScriptTask& bare = NewTask("");
  // NewTask with an empty script gives no context, so both calls raise.
  EXPECT_EQ(RaisedText([&] { bare.PushParameter(nullptr); }), "TScriptTask.PushParameter: Context not initialized");
  EXPECT_EQ(RaisedText([&] { bare.PopResult(); }), "TScriptTask.PopResult: Context not initialized");
  TScriptTask& task = NewTask("100 wait");
  task.Start();
  StepFor(10);
  // A second Start while the 100 ms wait runs raises without ending the run.
  EXPECT_EQ(RaisedText([&] { task.Start(); }), "TScriptTask.Start: script task not idle");
  ASSERT_TRUE(StepUntil([&] { return !task.IsRunning(); }));
  EXPECT_FALSE(task.Failed) << "the second Start did not disturb the run";
}

// The error names file and line when the script was loaded with debug
// information; the task survives and runs again.
TEST_F(ScriptTaskTest, FailingScriptReportsItsMessageAndCanRunAgain) {
  const std::string file = WriteScript("bad.sct", "[B 1 2 add\n  nosuch\n]\n");
  for (bool debug : {true, false}) {
    TScriptTask& task = NewTask("");
    task.SetDebug(debug);
    task.LoadFromStorage(file);
    int finished = 0;
    task.OnFinish = [&](TScriptTaskInterface&) { ++finished; };
    task.Start();
    ASSERT_TRUE(StepUntil([&] { return !task.IsRunning(); }));
    StepFor(20);
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(task.Failed);
    EXPECT_EQ(task.GetErrorMessage(), std::string(debug ? "[bad.sct, 2] " : "") +
                                          "Runtime error: object with name 'nosuch' not found");
    // After the failure the task takes a new block and runs without error: 2 2 add gives 4.
    Give(task, "2 2 add");
    task.Start();
    ASSERT_TRUE(StepUntil([&] { return !task.IsRunning(); }));
    EXPECT_FALSE(task.Failed);
    EXPECT_EQ(PopInt(task), 4);
  }
}

TEST_F(ScriptTaskTest, MissingOrNonScriptStorageObjectFailsToLoad) {
  TScriptTask& task = NewTask("");
  // A missing name only has to raise; a file that decodes to 42 rather than a block gives the
  // exact message.
  EXPECT_NE(RaisedText([&] { task.LoadFromStorage(Dir() + "/none.sct"); }), "");
  const std::string data = WriteScript("data.stx", "42\n");
  EXPECT_EQ(RaisedText([&] { task.LoadFromStorage(data); }),
            "TScriptTask.LoadFromStorage: '" + data + "' does not hold a script");
}

TEST_F(ScriptTaskTest, AbortEndsAWaitingOrBusyScriptAsAFailure) {
  struct Case {
    const char* script;
    int stepMs;
  };
  // One case waits and one loops; each is stepped long enough to be under way before Abort.
  for (const Case& c : {Case{"1000000 wait", 20}, Case{"0 100000000 [B 1 add ] repeat", 50}}) {
    TScriptTask& task = NewTask(c.script);
    task.Start();
    StepFor(c.stepMs);
    ASSERT_TRUE(task.IsRunning()) << c.script;
    const auto before = std::chrono::steady_clock::now();
    task.Abort();
    ASSERT_TRUE(StepUntil([&] { return !task.IsRunning(); }, 1000)) << c.script;
    // Abort must end even the busy loop within 200 ms of stepping.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(200)) << c.script;
    EXPECT_TRUE(task.Failed) << c.script;
    EXPECT_EQ(task.GetErrorMessage(), "script task aborted") << c.script;
    task.Abort();  // idle: nothing happens
    EXPECT_FALSE(task.IsRunning());
    // The aborted task runs again, and its old wait does not end the new one.
    Give(task, "100 wait 2 3 add");
    task.Start();
    // The 30 ms of stepping is shorter than the 100 ms wait, so IsRunning must still be true;
    // afterwards 2 3 add leaves 5.
    StepFor(30);
    EXPECT_TRUE(task.IsRunning()) << c.script;
    ASSERT_TRUE(StepUntil([&] { return !task.IsRunning(); }, 2000)) << c.script;
    EXPECT_FALSE(task.Failed) << task.GetErrorMessage();
    EXPECT_EQ(PopInt(task), 5) << c.script;
  }
}

// abort from the script itself, also where a tryexcept would catch it.
TEST_F(ScriptTaskTest, AbortProcedureAbortsItsOwnTask) {
  // In the second script the tryexcept does not swallow the abort: the task fails with the abort
  // message instead of going on to push 3.
  for (const char* script : {"1 abort 2", "[B abort ] [B pop ] tryexcept 3"}) {
    TScriptTask& task = NewTask(script);
    task.Start();
    ASSERT_TRUE(StepUntil([&] { return !task.IsRunning(); })) << script;
    EXPECT_TRUE(task.Failed) << script;
    EXPECT_EQ(task.GetErrorMessage(), "script task aborted") << script;
  }
}

TEST_F(ScriptTaskTest, TimedWaitContinuesByItself) {
  TScriptTask& task = NewTask("300 wait 7");
  const auto start = std::chrono::steady_clock::now();
  task.Start();
  ASSERT_TRUE(StepUntil([&] { return !task.IsRunning(); }));
  const auto took = std::chrono::steady_clock::now() - start;
  // The lower bound allows 10 ms under the 300 ms wait; the upper bound only catches a wait that
  // is far too long.
  EXPECT_GE(took, std::chrono::milliseconds(290));
  EXPECT_LT(took, std::chrono::milliseconds(1500));
  EXPECT_EQ(PopInt(task), 7);
}

// A host object ending a wait without timeout goes through the context's
// Continue, which wakes the task.
TEST_F(ScriptTaskTest, ContinueEndsAWaitWithoutTimeout) {
  TScriptTask& task = NewTask("1000000 wait 8");
  task.Start();
  StepFor(30);
  // The 30 ms of stepping has put the script into its 1000000 ms wait before that wait is ended by
  // hand.
  ASSERT_EQ(task.GetContext()->GetState(), csWaiting);
  // With an infinite timeout set, only Continue ends the wait; the script then pushes 8.
  task.GetContext()->SetWaitTimeout(kSLInfiniteWait);
  task.GetContext()->Continue(0);
  ASSERT_TRUE(StepUntil([&] { return !task.IsRunning(); }, 1000));
  EXPECT_FALSE(task.Failed) << task.GetErrorMessage();
  EXPECT_EQ(PopInt(task), 8);
}

TEST_F(ScriptTaskTest, ScriptsRunSideBySide) {
  TScriptTask& busy = NewTask("0 100000000 [B 1 add ] repeat");
  TScriptTask& waiting = NewTask("200 wait 1");
  TScriptTask& quick = NewTask("0 1000 [B 1 add ] repeat");
  // All three start before any step, so they share the scheduler from the first step on.
  for (TScriptTask* t : {&busy, &waiting, &quick}) t->Start();
  ASSERT_TRUE(StepUntil([&] { return !quick.IsRunning() && !waiting.IsRunning(); }));
  EXPECT_TRUE(busy.IsRunning()) << "the long script keeps its turn without blocking the others";
  // quick adds 1 to 0 a thousand times.
  EXPECT_EQ(PopInt(quick), 1000);
  // busy would run far longer; it is aborted so that the test ends with no running task.
  busy.Abort();
  ASSERT_TRUE(StepUntil([&] { return !busy.IsRunning(); }));
}

TEST_F(ScriptTaskTest, TasksHaveLogUnlessTheCallerDefinedOne) {
  TScriptTask& task = NewTask("'hello' log 1");
  task.Start();
  ASSERT_TRUE(StepUntil([&] { return !task.IsRunning(); }));
  EXPECT_FALSE(task.Failed) << task.GetErrorMessage();
  // The name log is bound to 5 in this task's dictionary before Start, so 'log' pushes 5 instead
  // of calling the procedure.
  TScriptTask& own = NewTask("log");
  own.GetContext()->CurrentDictionary().SetObjWithName("log", TSLRef<TSLObject>(new TSLLongint(false, 5)).get());
  own.Start();
  ASSERT_TRUE(StepUntil([&] { return !own.IsRunning(); }));
  EXPECT_FALSE(own.Failed) << own.GetErrorMessage();
  EXPECT_EQ(PopInt(own), 5);
  // The procedure cannot be saved, and says which class it is.
  TScriptTask& saving = NewTask("'file:///tmp/dv-log-procedure.stx' currentdict /log get saveobj");
  saving.Start();
  ASSERT_TRUE(StepUntil([&] { return !saving.IsRunning(); }));
  EXPECT_TRUE(saving.Failed);
  EXPECT_NE(saving.GetErrorMessage().find("TSLScriptLogProcedure.Encode: method not implemented"), std::string::npos)
      << saving.GetErrorMessage();
}

// An end notification may free its own task.
TEST_F(ScriptTaskTest, TaskFreedInsideItsOwnFinish) {
  TScriptTask& task = NewTask("1");
  // The test frees the task itself, so the task leaves owned_ first.
  Forget(&task);
  bool called = false;
  task.OnFinish = [&](TScriptTaskInterface& t) {
    called = true;
    delete &t;
  };
  task.Start();
  ASSERT_TRUE(StepUntil([&] { return called; }));
  // Stepping on after the finish shows that nothing touches the freed task, and the manager lists
  // no tasks.
  StepFor(20);
  EXPECT_EQ(tasks_->Count(), 0);
}

TEST_F(ScriptTaskTest, AutoFreedTaskLivesThroughItsFinishAndGoesAtTheNextDrain) {
  TScriptTask& task = NewTask("1");
  Forget(&task);
  task.SetAutoFree(true);
  // -2 means the handler has not been called yet, since IndexOf answers -1 for a task that is not
  // listed.
  int indexDuringFinish = -2;
  task.OnFinish = [&](TScriptTaskInterface& t) { indexDuringFinish = tasks_->IndexOf(&t); };
  task.Start();
  ASSERT_TRUE(StepUntil([&] { return indexDuringFinish != -2; }));
  StepFor(20);
  EXPECT_EQ(indexDuringFinish, 0);
  // The auto-freed task is still listed after its end; only the next pool drain frees it.
  EXPECT_EQ(tasks_->Count(), 1);
  ScriptTest::manager_.DrainPool();
  EXPECT_EQ(tasks_->Count(), 0);
}

TEST_F(ScriptTaskTest, ThrowingHandlersDoNotEndTheRunTwice) {
  TScriptTask& task = NewTask("1");
  int finished = 0;
  // Both handlers throw, yet the run ends once, not as a failure, and the task is idle.
  task.OnStart = [](TScriptTaskInterface&) { throw std::runtime_error("start handler"); };
  task.OnFinish = [&](TScriptTaskInterface&) {
    ++finished;
    throw std::runtime_error("finish handler");
  };
  task.Start();
  ASSERT_TRUE(StepUntil([&] { return finished > 0; }));
  StepFor(30);
  EXPECT_EQ(finished, 1);
  EXPECT_FALSE(task.Failed);
  EXPECT_FALSE(task.IsRunning());
}

}  // namespace
