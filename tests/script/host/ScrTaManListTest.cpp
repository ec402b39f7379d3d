/*
 * Tests TScrTaManList, the list of running script tasks: it shows each started task as id, script
 * name and context state, calls its refresh callback when tasks change, and aborts a task only
 * after a yes to its warning. FakeScrTaManQuestions stands in for the user: it counts beeps,
 * records each question asked, gives the answer the test sets and can run a hook while a question
 * is open. The tests drive the tasks with the kit's StepFor and StepUntil, so list contents are
 * read only after the tasks have had time to run.
 */
#include <gtest/gtest.h>

#include "script/host/ScrTaManList.h"
#include "tests/script/host/FakeScrTaManQuestions.h"
#include "tests/script/host/ScriptTaskKit.h"

namespace {

class ScrTaManListTest : public ScriptTaskTest {
 protected:
  // Flattens the rows to "id name state;" pieces, so a whole list is compared as one string and
  // its order shows too.
  std::string Describe(const std::vector<TScrTaManRow>& rows) {
    std::string text;
    for (const TScrTaManRow& row : rows) text += std::to_string(row.id) + " " + row.scriptName + " " + row.state + ";";
    return text;
  }
  FakeScrTaManQuestions questions_;
};

TEST_F(ScrTaManListTest, ListsRunningTasksWithTheirContextState) {
  int refreshes = 0;
  // The callback only counts calls, so the test can check that refreshes happen without looking at
  // what changed.
  TScrTaManList list(*tasks_, questions_, [&] { ++refreshes; });
  StepFor(5);
  EXPECT_GE(refreshes, 1);
  // "100000 wait" keeps the task waiting long enough to be listed; the script name is set on its
  // context because the row takes it from there.
  TScriptTask& waiting = NewTask("100000 wait");
  waiting.GetContext()->SetScriptName("waits.sct");
  // Neither idle nor bare is started here, so neither should appear in the list.
  TScriptTask& idle = NewTask("1");
  TScriptTask& bare = NewTask("");
  (void)idle;
  const int before = refreshes;
  StepFor(5);
  EXPECT_GT(refreshes, before) << "a new task refreshes at once";
  waiting.Start();
  StepFor(20);
  const std::string id = std::to_string(waiting.GetID());
  // Only the started task is listed, and its context state reads as "Waiting".
  EXPECT_EQ(Describe(list.Rows()), id + " waits.sct Waiting;") << "idle tasks are not listed";
  // StateText maps each context state to its label; a value outside the enum, such as 42, gives
  // "Unknown" instead of failing.
  EXPECT_EQ(TScrTaManList::StateText(csSuspended), "Running");
  EXPECT_EQ(TScrTaManList::StateText(csContinued), "Continuing");
  EXPECT_EQ(TScrTaManList::StateText(csBreakpoint), "Breakpoint");
  EXPECT_EQ(TScrTaManList::StateText(static_cast<TSLContextState>(42)), "Unknown");
  // A running task whose context went: the placeholders.
  Give(bare, "100000 wait");
  bare.Start();
  StepFor(20);
  // With the context gone the row still lists the running task, with "-- no context --" for the
  // name and "-" for the state.
  bare.SetContext(nullptr);
  EXPECT_EQ(Describe(list.Rows()),
            id + " waits.sct Waiting;" + std::to_string(bare.GetID()) + " -- no context -- -;");
  // Both tasks are aborted and given steps to end, so none is still running when the test
  // finishes.
  waiting.Abort();
  bare.Abort();
  StepFor(20);
}

TEST_F(ScrTaManListTest, AbortAsksAndAbortsOnlyOnYes) {
  TScrTaManList list(*tasks_, questions_, nullptr);
  TScriptTask& task = NewTask("[B 1 pop ] loop");  // never ends by itself
  task.Start();
  StepFor(30);
  // No selection and an id no task has both only beep: the question count stays zero.
  list.AbortTask(std::nullopt);
  list.AbortTask(task.GetID() + 100);
  EXPECT_EQ(questions_.beeps, 2);
  EXPECT_TRUE(questions_.asked.empty());
  // On a "no" the question is asked once and the task keeps running.
  questions_.answer = false;
  list.AbortTask(task.GetID());
  StepFor(30);
  EXPECT_TRUE(task.IsRunning());
  ASSERT_EQ(questions_.asked.size(), 1u);
  EXPECT_EQ(questions_.asked[0], TScrTaManList::kAbortWarning);
  questions_.answer = true;
  list.AbortTask(task.GetID());
  // A "yes" ends the task, and its error message says it was aborted.
  ASSERT_TRUE(StepUntil([&] { return !task.IsRunning(); }));
  EXPECT_EQ(task.GetErrorMessage(), "script task aborted");
  // Gone while the question was open: nothing to abort, nothing breaks.
  TScriptTask& other = NewTask("100000 wait");
  other.Start();
  StepFor(10);
  // The hook deletes the task while the question is open; Forget drops it from the kit's list
  // first so it is not deleted twice. AbortTask must then find nothing to abort, and the third
  // recorded question shows that it was still asked.
  questions_.onAsk = [&] {
    Forget(&other);
    delete &other;
  };
  list.AbortTask(other.GetID());
  EXPECT_EQ(questions_.asked.size(), 3u);
}

}  // namespace
