// The waiting side of asynchronous host methods: a completion continues only
// the context that still waits for that very operation, and late ones go
// nowhere (after an abort, after the wait timed out and the script moved on,
// after the instance died).
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "script/SLContextImpl.h"
#include "script/Scalars.h"
#include "script/host/HostClassBase.h"
#include "script/host/HostWait.h"
#include "tests/script/host/ScriptTaskKit.h"

namespace {

int64_t PopIntOf(TScriptTaskInterface& task) {
  auto* integer = dynamic_cast<TSLLongint*>(task.PopResult());
  return integer ? integer->GetInteger() : -999;
}

// "Waiter": Go waits until the test completes it; Now completes inside its
// own start, as an operation that is over at once.
class TWaiterInstance {
 public:
  static constexpr const char* kScriptName = "Waiter";
  using TMethodEntry = THostClassOf<TWaiterInstance>::TMethodEntry;
  static const std::vector<TMethodEntry>& Methods() {
    static const std::vector<TMethodEntry> methods = {{"Go", &TWaiterInstance::Go}, {"Now", &TWaiterInstance::Now}};
    return methods;
  }
  static inline std::vector<TWaiterInstance*> live;

  TWaiterInstance(const THostEnvironment&, TContextInterface&) { live.push_back(this); }
  ~TWaiterInstance() { std::erase(live, this); }

  void Go(TContextInterface& context) {
    if (context.GetPhase() != 0) return;
    wait.Start(context, [] {});
  }
  void Now(TContextInterface& context) {
    if (context.GetPhase() != 0) return;
    wait.Start(context, [this] { wait.Complete(); });
  }
  // What a talk actor would call when its batch is over.
  std::function<void()> Completion() {
    return wait.Guard([this] { wait.Complete(); });
  }

  THostWait wait;
};

class HostWaitTest : public ScriptTaskTest {
 protected:
  void SetUp() override {
    ScriptTaskTest::SetUp();
    THostEnvironment environment;
    environment.storage = &Storage();
    Storage().AnnounceScriptClass("Waiter", std::make_unique<THostClassOf<TWaiterInstance>>(environment), 1);
    THostWait::SetTaskManagerLookup([this] { return &*tasks_; });
  }
  void TearDown() override {
    THostWait::SetTaskManagerLookup(nullptr);
    ScriptTaskTest::TearDown();
  }
  bool Finished(TScriptTask& task) {
    return StepUntil([&] { return !task.IsRunning(); });
  }
  // What the task does when a wait's timeout runs out.
  static void TimeOut(TScriptTask& task) {
    task.GetContext()->Resume(0);
    task.ContinueHandler(*task.GetContext(), 0);
  }
  bool Waiting(TScriptTask& task) {
    return StepUntil([&] { return task.GetContext()->GetState() == csWaiting; });
  }
};

TEST_F(HostWaitTest, CompletionContinuesTheWaitingScript) {
  TScriptTask& task = NewTask("/w Waiter def w.Go 7 w.Now 8");
  task.Start();
  ASSERT_TRUE(Waiting(task));
  StepFor(20);
  ASSERT_TRUE(task.IsRunning()) << "no completion, no progress";
  ASSERT_EQ(TWaiterInstance::live.size(), 1u);
  EXPECT_TRUE(TWaiterInstance::live[0]->wait.Pending());
  EXPECT_TRUE(TWaiterInstance::live[0]->wait.Complete());
  EXPECT_FALSE(TWaiterInstance::live[0]->wait.Complete()) << "a second completion finds nothing to continue";
  ASSERT_TRUE(Finished(task));
  EXPECT_FALSE(task.Failed) << task.GetErrorMessage();
  EXPECT_EQ(PopIntOf(task), 8) << "completed inside its start: no wait at all";
  EXPECT_EQ(PopIntOf(task), 7);
}

TEST_F(HostWaitTest, CompletionAfterAnAbortGoesNowhere) {
  TScriptTask& task = NewTask("/w Waiter def w.Go 7");
  task.Start();
  ASSERT_TRUE(Waiting(task));
  TWaiterInstance& waiter = *TWaiterInstance::live.at(0);
  task.Abort();
  ASSERT_TRUE(Finished(task));
  EXPECT_FALSE(waiter.wait.Complete());
  StepFor(20);
  EXPECT_EQ(task.GetErrorMessage(), "script task aborted");
  EXPECT_FALSE(task.IsRunning());
}

// The wait gave up (here by hand, as a timeout resumes it) and the script
// now waits for something else: the old operation's completion must not end
// that wait.
TEST_F(HostWaitTest, LateCompletionDoesNotEndALaterWait) {
  TScriptTask& task = NewTask("/w Waiter def /v Waiter def w.Go v.Go 1 100000 wait 2");
  task.Start();
  ASSERT_TRUE(Waiting(task));
  TWaiterInstance& w = *TWaiterInstance::live.at(0);
  TimeOut(task);
  ASSERT_TRUE(StepUntil([&] { return TWaiterInstance::live.size() == 2 && TWaiterInstance::live[1]->wait.Pending(); }));
  TWaiterInstance& v = *TWaiterInstance::live.at(1);
  EXPECT_FALSE(w.wait.Complete()) << "a later host wait took the context";
  StepFor(20);
  EXPECT_TRUE(v.wait.Pending());
  TimeOut(task);  // v times out as well; the script goes on to its plain wait
  ASSERT_TRUE(StepUntil([&] { return task.GetContext()->OperandStack().Count() > 0; }));
  ASSERT_TRUE(Waiting(task));
  EXPECT_FALSE(v.wait.Complete()) << "the script waits in 'wait' now, not for v";
  StepFor(30);
  EXPECT_EQ(task.GetContext()->GetState(), csWaiting);
  task.Abort();
  ASSERT_TRUE(Finished(task));
}

TEST_F(HostWaitTest, InstanceFreedWhileWaitingIgnoresItsCompletion) {
  TScriptTask& task = NewTask("/w Waiter def w.Go");
  task.Start();
  ASSERT_TRUE(Waiting(task));
  std::function<void()> completion = TWaiterInstance::live.at(0)->Completion();
  task.Abort();
  ASSERT_TRUE(Finished(task));
  task.Clear();  // the context goes, and with it the instance
  ScriptTest::manager_.DrainPool();
  EXPECT_TRUE(TWaiterInstance::live.empty());
  completion();  // must not touch the freed instance (ASan checks)
}

TEST_F(HostWaitTest, MethodKeptAfterItsInstanceRaises) {
  TScriptTask& task = NewTask("/w Waiter def /m w /Go get def /w 0 def m");
  task.Start();
  ASSERT_TRUE(Finished(task));
  EXPECT_TRUE(task.Failed);
  EXPECT_NE(task.GetErrorMessage().find("object instance destroyed"), std::string::npos) << task.GetErrorMessage();
}

TEST_F(HostWaitTest, GuardedCallbackSwallowsItsFailure) {
  THostWait wait;
  int calls = 0;
  auto callback = wait.Guard([&](int n) {
    calls += n;
    throw Exception("boom");
  });
  EXPECT_NO_THROW(callback(2));
  EXPECT_EQ(calls, 2);
}

}  // namespace
