/*
 * Tests TScriptTaskManager through the fixture: IDs and listing of the factory's tasks, change
 * handlers, self-freeing tasks started from files, and StartScript with its end report. Change
 * handlers are called when tasks are added or freed, and not when a task starts.
 */
#include <gtest/gtest.h>

#include "script/Scalars.h"
#include "tests/script/host/ScriptTaskKit.h"

namespace {

TEST_F(ScriptTaskTest, TasksAreNumberedAndListedAndIDsAreNeverReused) {
  int changes = 0;
  int receiver = 0;
  // The handler adds 1 when it gets back the receiver it was registered with and 100 otherwise, so
  // a wrong receiver would show as a jump of 100.
  tasks_->AddChangeHandler([&](TScriptTaskManager&, void* r) { changes += r == &receiver ? 1 : 100; }, &receiver);
  TScriptTask& first = NewTask("1");
  TScriptTask& second = NewTask("200 wait");
  EXPECT_EQ(first.GetID(), 1u);
  EXPECT_EQ(second.GetID(), 2u);
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(tasks_->Count(), 2);
  EXPECT_EQ(tasks_->IndexOf(&second), 1);
  EXPECT_EQ(tasks_->TaskAt(0), &first);
  EXPECT_EQ(tasks_->TaskWithID(2), &second);
  EXPECT_EQ(tasks_->RunningCount(), 0);
  second.Start();
  EXPECT_EQ(tasks_->RunningCount(), 1);
  EXPECT_EQ(changes, 2) << "run-state changes are not announced";
  // With two tasks, index 2 is past the end and raises.
  EXPECT_NE(RaisedText([&] { tasks_->TaskAt(2); }), "");
  for (TScriptTaskInterface* t : {static_cast<TScriptTaskInterface*>(&first), static_cast<TScriptTaskInterface*>(&second)}) {
    Forget(t);
    delete t;
  }
  // Each freed task is announced once: two creations plus two deletions give 4.
  EXPECT_EQ(changes, 4);
  EXPECT_EQ(tasks_->Count(), 0);
  EXPECT_EQ(tasks_->IndexOf(&first), -1);
  tasks_->RemoveChangeHandler(&receiver);
  // The count is back to 0, yet the next ID is 3, and the removed handler is no longer called.
  EXPECT_EQ(NewTask("").GetID(), 3u);
  EXPECT_EQ(changes, 4);
}

// A device's transfer task is freed with its device, which may go after
// the manager (the sanitizer build shows a manager read after it went).
TEST_F(ScriptTaskTest, ATaskWithAnOwnerMayOutliveTheManager) {
  TScriptTask& owned = NewTask("1 2 add");
  const std::string script = WriteScript("self.sct", "[B 200 wait ]\n");
  tasks_->RunFile(script, false);
  ASSERT_EQ(tasks_->Count(), 2);
  Storage().SetScriptTaskFactory(nullptr);
  factory_.reset();
  tasks_.reset();  // frees the self-freeing one, lets the owned one go
  owned.Start();
  // The owned task still starts, runs and keeps its ID after the manager is gone.
  ASSERT_TRUE(StepUntil([&] { return !owned.IsRunning(); }));
  EXPECT_EQ(owned.GetID(), 1u);
}

TEST_F(ScriptTaskTest, StarterRunsAFileAsASelfFreeingTask) {
  const std::string out = Dir() + "/out.stx";
  const std::string script = WriteScript("job.sct", "[B 'file://" + out + "' 6 7 mul saveobj ]\n");
  int changed = 0;
  tasks_->SetOnScriptsChanged([&] { ++changed; });
  tasks_->RunFile(script, false);
  EXPECT_EQ(tasks_->RunningCount(), 1);
  // The scripts-changed callback fires once at the start and once more at the end.
  EXPECT_EQ(changed, 1);
  ASSERT_TRUE(StepUntil([&] { return tasks_->RunningCount() == 0; }));
  EXPECT_EQ(changed, 2);
  // The ended task is still listed until the pool is drained.
  ScriptTest::manager_.DrainPool();
  EXPECT_EQ(tasks_->Count(), 0);
  std::ifstream in(out);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(text.find("42"), std::string::npos) << text;
  EXPECT_NE(RaisedText([&] { tasks_->RunFile(Dir() + "/none.sct", false); }), "");
  EXPECT_EQ(tasks_->Count(), 0) << "a task that could not load is freed";
}

TEST_F(ScriptTaskTest, ScriptStartHandsOverParameterAndDictionaryAndReportsTheEnd) {
  const std::string ok = WriteScript("ok.sct", "[B DeviceName eq not [B 'mismatch' raisese ] if ]\n");
  std::vector<std::pair<bool, std::string>> ends;
  TScriptStart start;
  start.ScriptName = ok;
  start.Parameter = "BOX1";
  start.UserDictionary = {{"DeviceName", "BOX1"}};
  start.OnEnd = [&](bool failed, const std::string& message) { ends.emplace_back(failed, message); };
  // The script raises 'mismatch' unless the parameter equals DeviceName from the user dictionary;
  // here both are BOX1, so this run ends well.
  tasks_->StartScript(start);
  start.UserDictionary = {{"DeviceName", "BOX2"}};
  // Changing the dictionary afterwards does not affect the first run; this second run gets BOX2
  // and fails.
  tasks_->StartScript(start);
  const uint64_t unbound = tasks_->StartScript(start);
  // The unbound third run gets no OnEnd call, so only two ends are reported.
  tasks_->Unbind(unbound);
  ASSERT_TRUE(StepUntil([&] { return tasks_->RunningCount() == 0; }));
  ASSERT_EQ(ends.size(), 2u);
  EXPECT_EQ(ends[0], std::make_pair(false, std::string()));
  EXPECT_TRUE(ends[1].first);
  EXPECT_NE(ends[1].second.find("mismatch"), std::string::npos) << ends[1].second;
}

}  // namespace
