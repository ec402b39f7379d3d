/*
 * Tests TScriptDebugger and its TScrModel on debugged script tasks. FakeView records every change
 * code the model sends. StartDebugged writes a script file, creates a debugged task, starts it and
 * waits until it stops before its first token. Current reads the text under the model's current
 * mark, and Offset finds caret positions in the script text. Together these cover stepping, step
 * over and into, breakpoints by caret and by line, sources loaded later, restarts, failures,
 * closing the window and the stack views.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "runtime/Exception.h"
#include "script/Scalars.h"
#include "script/host/ScrTreeRows.h"
#include "script/host/ScriptDebugger.h"
#include "tests/script/host/ScriptTaskKit.h"

namespace {

// Records what the window is told.
class FakeView : public IScrView {
 public:
  // Holds a reference to the fixture's vector, so every code that ModelChanged receives lands
  // there in the order it was sent.
  explicit FakeView(std::vector<int>& codes) : codes_(codes) {}
  void ModelChanged(TScrModel&, uint8_t code) override { codes_.push_back(code); }

 private:
  std::vector<int>& codes_;
};

class ScriptDebuggerTest : public ScriptTaskTest {
 protected:
  void SetUp() override {
    ScriptTaskTest::SetUp();
    // Installed after the base SetUp so tasks_ exists; every debugger created from now on gets a
    // FakeView writing into codes_.
    tasks_->SetDebuggerViewFactory([this](TScriptDebugger&) { return std::make_unique<FakeView>(codes_); });
  }

  // A debugged task over a script file; started, and stopped before its
  // first token.
  TScriptTask& StartDebugged(const std::string& name, const std::string& text) {
    // file_ and text_ always hold the latest script, so MainID, Offset and Current refer to it; a
    // second StartDebugged replaces them.
    file_ = WriteScript(name, text);
    text_ = text;
    auto* task = static_cast<TScriptTask*>(Storage().CreateScriptTask());
    owned_.push_back(task);
    task->SetDebug(true);
    task->LoadFromStorage(file_);
    // Each finish appends its Failed flag, so finishes_ shows both how many times the task
    // finished and how.
    task->OnFinish = [this](TScriptTaskInterface& t) { finishes_.push_back(t.Failed); };
    task->Start();
    EXPECT_NE(task->Debugger(), nullptr);
    EXPECT_TRUE(WaitStopped(*task));
    return *task;
  }
  // True once the model's last change is scStopped or the task has ended; false only when
  // StepUntil gives up waiting.
  bool WaitStopped(TScriptTask& task) {
    return StepUntil([&] { return task.Debugger()->Model().ChangeCode() == scStopped || !task.IsRunning(); });
  }
  TScrModel& Model(TScriptTask& task) { return task.Debugger()->Model(); }
  // The text of the current position in the task's main source.
  std::string Current(TScriptTask& task, const std::string& text = "") {
    TScrModel& model = Model(task);
    const TScriptSelection* selection = model.SelectionFor(model.CurrentStorageID());
    // "-" stands for no current mark: no selection, or a mark left in another state, such as
    // psExecuted after the run ends.
    if (selection == nullptr || selection->current.value != psCurrent) return "-";
    // A source other than the main script must be passed in, because text_ holds only the main
    // script.
    const std::string& source = text.empty() ? text_ : text;
    return source.substr(static_cast<size_t>(selection->current.start),
                         static_cast<size_t>(selection->current.length));
  }
  uint16_t MainID() { return Storage().IDs().FindID(file_); }
  // Gives the offset of the first match at or after from; in "[B\n1 2 add\nneg\n]\n", "neg" is at
  // 11.
  int32_t Offset(const std::string& token, size_t from = 0) {
    return static_cast<int32_t>(text_.find(token, from));
  }

  std::vector<int> codes_;
  std::vector<bool> finishes_;
  std::string file_;
  std::string text_;
};

TEST_F(ScriptDebuggerTest, StepsThroughAScriptTokenByTokenAndFinishes) {
  TScriptTask& task = StartDebugged("steps.sct", "[B\n1 2 add\n3 mul\n]\n");
  TScrModel& model = Model(task);
  EXPECT_EQ(model.Caption(), "ScriptDebugger - [steps.sct]");
  EXPECT_EQ(model.SourceNames(), std::vector<std::string>{file_});
  EXPECT_EQ(codes_.front(), scReset);
  EXPECT_EQ(codes_.back(), scStopped);
  std::vector<std::string> shown{Current(task)};
  // Starting before "1", each StepInto moves one token: after four steps the mark is on "mul", and
  // the fifth runs mul and ends the run, so the mark reads "-".
  for (int i = 0; i < 5 && task.IsRunning(); ++i) {
    task.Debugger()->StepInto();
    EXPECT_FALSE(model.CommandsEnabled()) << "a step disables the commands until it stops";
    ASSERT_TRUE(WaitStopped(task));
    shown.push_back(Current(task));
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"1", "2", "add", "3", "mul", "-"}));
  EXPECT_FALSE(task.IsRunning());
  EXPECT_EQ(model.Message(), "Script Finished!");
  EXPECT_EQ(model.SelectionFor(MainID())->current.value, psExecuted);
  EXPECT_FALSE(model.CommandsEnabled());
  EXPECT_EQ(finishes_, std::vector<bool>{false});
  // (1 + 2) * 3 = 9 is left on the stack.
  EXPECT_EQ(dynamic_cast<TSLLongint*>(task.PopResult())->GetInteger(), 9);
  // The run has ended, so this command does nothing and the task stays stopped.
  task.Debugger()->StepInto();  // an ended run takes no more commands
  StepFor(20);
  EXPECT_FALSE(task.IsRunning());
}

TEST_F(ScriptDebuggerTest, StepOverRunsACallAsOneStepAndStepIntoEntersIt) {
  // sq squares its argument; "3 sq pop" calls it once and discards the result.
  const std::string text = "[B\n/sq [P [A /x ] /r x x mul def [A /r ] ] def\n3 sq\npop\n]\n";
  for (bool over : {true, false}) {
    codes_.clear();
    TScriptTask& task = StartDebugged(over ? "over.sct" : "into.sct", text);
    // Steps until the caret is on the call itself, so the next command decides whether the body is
    // entered.
    while (Current(task) != "sq" && task.IsRunning()) {
      task.Debugger()->StepInto();
      ASSERT_TRUE(WaitStopped(task));
    }
    if (over)
      task.Debugger()->StepOver();
    else
      task.Debugger()->StepInto();
    ASSERT_TRUE(WaitStopped(task));
    // Step over runs the whole call and stops on "pop"; step into stops on "/r", the first token
    // it runs inside the body.
    EXPECT_EQ(Current(task), over ? "pop" : "/r") << over;
    task.Debugger()->Run();
    ASSERT_TRUE(StepUntil([&] { return !task.IsRunning(); }));
    EXPECT_FALSE(task.Failed);
  }
}

TEST_F(ScriptDebuggerTest, BreakpointStopsRunAndTogglesOff) {
  // 1 2 add gives 3, ten passes of "1 add" make 13, and neg gives -13.
  const std::string text = "[B\n1 2 add\n10 [B 1 add ] repeat\nneg\n]\n";
  TScriptTask& task = StartDebugged("brk.sct", text);
  TScrModel& model = Model(task);
  const int32_t neg = Offset("neg");
  // The caret at neg + 1 is inside the identifier; the breakpoint starts at the identifier's
  // start, as the next checks show.
  task.Debugger()->ToggleBreak(MainID(), neg + 1);
  EXPECT_EQ(codes_.back(), scBreakpointSet);
  ASSERT_EQ(model.SelectionFor(MainID())->breakpoints.size(), 1u);
  EXPECT_EQ(model.SelectionFor(MainID())->breakpoints[0].start, neg);
  // No identifier starts at the newline, so the toggle adds nothing and the count stays at one.
  task.Debugger()->ToggleBreak(MainID(), Offset("\n1 2") + 0);  // a newline: no identifier there
  EXPECT_EQ(model.SelectionFor(MainID())->breakpoints.size(), 1u);
  task.Debugger()->Run();
  ASSERT_TRUE(WaitStopped(task));
  EXPECT_TRUE(task.IsRunning());
  EXPECT_EQ(Current(task), "neg");
  // Stopped before neg, so the top of the stack still holds 13.
  EXPECT_EQ(dynamic_cast<TSLLongint*>(task.GetContext()->OperandStack().Peek(0))->GetInteger(), 13);
  // Twice at the same caret position: no breakpoint left.
  task.Debugger()->ToggleBreak(MainID(), neg);
  EXPECT_EQ(codes_.back(), scBreakpointRemoved);
  EXPECT_TRUE(model.SelectionFor(MainID())->breakpoints.empty());
  task.Debugger()->Run();
  ASSERT_TRUE(StepUntil([&] { return !task.IsRunning(); }));
  EXPECT_EQ(dynamic_cast<TSLLongint*>(task.PopResult())->GetInteger(), -13);
}

// By storage and line: the breakpoint goes on the first identifier a block
// runs on that line (not on numbers, not on data inside an array).
TEST_F(ScriptDebuggerTest, BreakpointsByStorageAndLine) {
  const std::string text = "[B\n1 2 add\n[A /data ] pop 7 3 mul\n\n10 20\nadd neg\n]\n";
  TScriptTask& task = StartDebugged("lines.sct", text);
  TScrModel& model = Model(task);
  TScriptDebugger& debugger = *task.Debugger();
  for (int32_t line : {0, 4, 5, 99}) EXPECT_FALSE(debugger.SetBreakAtLine(MainID(), line)) << line;
  EXPECT_TRUE(model.SelectionFor(MainID())->breakpoints.empty());
  ASSERT_TRUE(debugger.SetBreakAtLine(MainID(), 3));
  EXPECT_EQ(codes_.back(), scBreakpointSet);
  ASSERT_TRUE(debugger.SetBreakAtLine(file_, 6));
  EXPECT_TRUE(debugger.SetBreakAtLine(file_, 6)) << "a line already set stays set";
  const std::vector<TTextSelection>& breakpoints = model.SelectionFor(MainID())->breakpoints;
  ASSERT_EQ(breakpoints.size(), 2u);
  EXPECT_EQ(breakpoints[0].start, Offset("pop"));
  EXPECT_EQ(breakpoints[1].start, Offset("add", Offset("20")));
  // An unknown storage ID and an unknown source name both throw instead of returning false.
  EXPECT_THROW(debugger.SetBreakAtLine(uint16_t{999}, 3), Exception);
  try {
    debugger.SetBreakAtLine("nosuch.sct", 3);
    ADD_FAILURE() << "an unknown source was taken";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "TScrModel.SetBreakAtLine: no source 'nosuch.sct'");
  }

  debugger.Run();
  ASSERT_TRUE(WaitStopped(task));
  EXPECT_EQ(Current(task), "pop");
  // Stopped before pop: the array is on top with 3 from "1 2 add" below it, and the array's
  // element is listed as a child row.
  std::vector<TScrTreeRow> rows = scrrows::StackRows(task.GetContext()->OperandStack());
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].text, "0: [TSLArray]");
  ASSERT_EQ(rows[0].children.size(), 1u);
  EXPECT_EQ(rows[0].children[0].text, "0: /data [TSLIdent]");
  EXPECT_EQ(rows[1].text, "1: 3 [TSLLongint]");
  EXPECT_FALSE(scrrows::StackRows(task.GetContext()->ExecutionStack()).empty());

  debugger.Run();
  ASSERT_TRUE(WaitStopped(task));
  EXPECT_EQ(Current(task), "add");
  rows = scrrows::StackRows(task.GetContext()->OperandStack());
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].text, "0: 20 [TSLLongint]");
  EXPECT_EQ(rows[2].text, "2: 21 [TSLLongint]");

  // Cleared, the run goes to the end: line 3 is behind it, line 6 cleared.
  EXPECT_FALSE(debugger.ClearBreakAtLine(MainID(), 5));
  // Lines can be cleared by source name or by storage ID.
  ASSERT_TRUE(debugger.ClearBreakAtLine(file_, 3));
  ASSERT_TRUE(debugger.ClearBreakAtLine(MainID(), 6));
  EXPECT_EQ(codes_.back(), scBreakpointRemoved);
  EXPECT_TRUE(model.SelectionFor(MainID())->breakpoints.empty());
  ASSERT_TRUE(debugger.SetBreakAtLine(MainID(), 6));  // set again and cleared again
  ASSERT_TRUE(debugger.ClearBreakAtLine(MainID(), 6));
  debugger.Run();
  ASSERT_TRUE(StepUntil([&] { return !task.IsRunning(); }));
  EXPECT_FALSE(task.Failed) << task.GetErrorMessage();
  EXPECT_EQ(dynamic_cast<TSLLongint*>(task.PopResult())->GetInteger(), -30);
}

// A storage the script reads after the start takes breakpoints by line once
// it is read, and keeps them when the script reads it again.
TEST_F(ScriptDebuggerTest, BreakpointByLineInAStorageReadLater) {
  const std::string libText = "[B\n5 6\nadd\n]\n";
  const std::string lib = WriteScript("later.stx", libText);
  TScriptTask& task = StartDebugged("reader.sct", "[B\n2 [B '" + lib + "' loadobj exec ] repeat\n]\n");
  TScrModel& model = Model(task);
  // The library has no page in the model before the script reads it, so setting a line there
  // throws.
  EXPECT_THROW(task.Debugger()->SetBreakAtLine(lib, 3), Exception) << "not read yet";
  // Steps, at most ten times, until the model has a second source.
  for (int i = 0; i < 10 && model.SourceNames().size() < 2 && task.IsRunning(); ++i) {
    task.Debugger()->StepInto();
    ASSERT_TRUE(WaitStopped(task));
  }
  ASSERT_EQ(model.SourceNames().size(), 2u);
  ASSERT_TRUE(task.Debugger()->SetBreakAtLine(lib, 3));
  for (int pass = 0; pass < 2; ++pass) {
    task.Debugger()->Run();
    ASSERT_TRUE(WaitStopped(task));
    ASSERT_TRUE(task.IsRunning()) << "pass " << pass << ": ran past the breakpoint";
    EXPECT_EQ(Current(task, libText), "add") << pass;
    // On the first stop 5 and 6 are on the stack; on the second the first pass's 11 lies under
    // them.
    EXPECT_EQ(task.GetContext()->OperandStack().Count(), pass == 0 ? 2 : 3) << pass;
  }
  task.Debugger()->Run();
  ASSERT_TRUE(StepUntil([&] { return !task.IsRunning(); }));
  EXPECT_FALSE(task.Failed) << task.GetErrorMessage();
  EXPECT_EQ(dynamic_cast<TSLLongint*>(task.PopResult())->GetInteger(), 11);
}

// A new debugged run forgets the old run's sources, and their breakpoints
// with them: a breakpoint the window no longer shows must not stop the run.
TEST_F(ScriptDebuggerTest, NewDebuggedRunOfTheSameBlockHasNoOldBreakpoints) {
  const std::string text = "[B\n1 2 add\nneg\n]\n";
  TScriptTask& task = StartDebugged("again.sct", text);
  task.Debugger()->ToggleBreak(MainID(), Offset("neg"));
  ASSERT_EQ(Model(task).SelectionFor(MainID())->breakpoints.size(), 1u);
  // The abort and restart begin a new debugged run, so the breakpoint set above must be gone.
  task.Abort();
  ASSERT_TRUE(StepUntil([&] { return !task.IsRunning(); }));
  task.Start();
  ASSERT_TRUE(WaitStopped(task));
  EXPECT_TRUE(Model(task).SelectionFor(MainID())->breakpoints.empty());
  task.Debugger()->Run();
  // 1 + 2 = 3, negated gives -3; the step limit of 1000 catches a run held at an old breakpoint.
  ASSERT_TRUE(StepUntil([&] { return !task.IsRunning(); }, 1000)) << "stopped at a breakpoint no one shows";
  EXPECT_FALSE(task.Failed) << task.GetErrorMessage();
  EXPECT_EQ(dynamic_cast<TSLLongint*>(task.PopResult())->GetInteger(), -3);
}

// The commands are enabled from the start: Run given before the first stop
// runs the script through, after OnStart.
TEST_F(ScriptDebuggerTest, RunBeforeTheFirstStopRunsAfterOnStart) {
  const std::string file = WriteScript("early.sct", "[B\n1 2 add\n]\n");
  auto* task = static_cast<TScriptTask*>(Storage().CreateScriptTask());
  owned_.push_back(task);
  task->SetDebug(true);
  task->LoadFromStorage(file);
  int starts = 0;
  task->OnStart = [&](TScriptTaskInterface&) { ++starts; };
  task->Start();
  // Commands are enabled right after Start, before any stop; Run disables them at once.
  ASSERT_TRUE(Model(*task).CommandsEnabled());
  task->Debugger()->Run();
  EXPECT_FALSE(Model(*task).CommandsEnabled());
  ASSERT_TRUE(StepUntil([&] { return !task->IsRunning(); }, 1000)) << "the early Run was lost";
  EXPECT_EQ(starts, 1);
  // No scStopped code may appear: the early Run carries the task through to its end without
  // stopping.
  EXPECT_EQ(std::find(codes_.begin(), codes_.end(), scStopped), codes_.end()) << "it stopped on the way";
  EXPECT_EQ(dynamic_cast<TSLLongint*>(task->PopResult())->GetInteger(), 3);
}

TEST_F(ScriptDebuggerTest, FailingScriptShowsItsMessageAndWhere) {
  TScriptTask& task = StartDebugged("bad.sct", "[B\n1\nnosuch\n]\n");
  task.Debugger()->Run();
  ASSERT_TRUE(StepUntil([&] { return !task.IsRunning(); }));
  TScrModel& model = Model(task);
  EXPECT_TRUE(task.Failed);
  EXPECT_EQ(model.Message(), "[bad.sct, 3] Runtime error: object with name 'nosuch' not found");
  EXPECT_EQ(Current(task), "nosuch");
  EXPECT_FALSE(model.CommandsEnabled());
}

TEST_F(ScriptDebuggerTest, ClosingTheWindowAbortsTheTask) {
  TScriptTask& task = StartDebugged("close.sct", "[B\n1 2 add\n]\n");
  // Closing the window aborts the task, and the model shows the abort message.
  task.Debugger()->WindowClosed();
  ASSERT_TRUE(StepUntil([&] { return !task.IsRunning(); }));
  EXPECT_TRUE(task.Failed);
  EXPECT_EQ(task.GetErrorMessage(), "script task aborted");
  EXPECT_EQ(Model(task).Message(), "script task aborted");
  // Started again, it stops under the debugger as at its first start.
  task.LoadFromStorage(file_);
  task.Start();
  ASSERT_TRUE(WaitStopped(task));
  EXPECT_TRUE(task.IsRunning());
  EXPECT_TRUE(Model(task).CommandsEnabled());
  EXPECT_EQ(Current(task), "1");
  task.Debugger()->Run();
  ASSERT_TRUE(StepUntil([&] { return !task.IsRunning(); }));
  EXPECT_FALSE(task.Failed) << task.GetErrorMessage();
  EXPECT_EQ(Model(task).Message(), "Script Finished!");
}

// A source the script loads while it is debugged gets its own page, and
// steps inside it show positions there.
TEST_F(ScriptDebuggerTest, SourcesLoadedLaterAreAdded) {
  const std::string lib = WriteScript("lib.stx", "[B 5 6 add ]\n");
  TScriptTask& task = StartDebugged("main.sct", "[B\n'" + lib + "' loadobj exec\n]\n");
  TScrModel& model = Model(task);
  for (int i = 0; i < 10 && model.SourceNames().size() < 2 && task.IsRunning(); ++i) {
    task.Debugger()->StepInto();
    ASSERT_TRUE(WaitStopped(task));
  }
  ASSERT_EQ(model.SourceNames().size(), 2u);
  EXPECT_EQ(model.SourceNames()[1], lib);
  const uint16_t libID = Storage().IDs().FindID(lib);
  EXPECT_NE(std::find(codes_.begin(), codes_.end(), scSourceAdded), codes_.end());
  // Steps until the mark moves into the library's source.
  while (model.CurrentStorageID() != libID && task.IsRunning()) {
    task.Debugger()->StepInto();
    ASSERT_TRUE(WaitStopped(task));
  }
  EXPECT_EQ(Current(task, "[B 5 6 add ]\n"), "5");
  // A breakpoint can be set in the later source too: the debugger keeps its
  // collection.
  task.Debugger()->ToggleBreak(libID, 8);
  EXPECT_EQ(model.SelectionFor(libID)->breakpoints.size(), 1u);
  task.Debugger()->Run();
  ASSERT_TRUE(WaitStopped(task));
  EXPECT_EQ(Current(task, "[B 5 6 add ]\n"), "add");
  task.Debugger()->Run();
  ASSERT_TRUE(StepUntil([&] { return !task.IsRunning(); }));
  EXPECT_FALSE(task.Failed);
}

// Only the debugged task reports to its debugger: a task running beside it
// moves no mark.
TEST_F(ScriptDebuggerTest, OtherTasksDoNotReportToTheDebugger) {
  TScriptTask& task = StartDebugged("one.sct", "[B\n1 2 add\n]\n");
  const size_t before = codes_.size();
  // The second task runs a loop to its end; the code count and the mark must stay as they were.
  TScriptTask& other = NewTask("0 1 200 [B add ] for");
  other.Start();
  ASSERT_TRUE(StepUntil([&] { return !other.IsRunning(); }));
  EXPECT_EQ(codes_.size(), before);
  EXPECT_EQ(Current(task), "1");
  task.Abort();
  ASSERT_TRUE(StepUntil([&] { return !task.IsRunning(); }));
}

// Without a debugger window (no windows at all) a debugged task runs to
// its end with debug information.
TEST_F(ScriptDebuggerTest, WithoutWindowsADebuggedTaskRunsFreely) {
  // With no view factory, no debugger is made, and the debugged task runs to its end; its error
  // message still carries the source name and line.
  tasks_->SetDebuggerViewFactory(nullptr);
  const std::string file = WriteScript("free.sct", "[B 1 2 add\n nosuch\n]\n");
  auto* task = static_cast<TScriptTask*>(Storage().CreateScriptTask());
  owned_.push_back(task);
  task->SetDebug(true);
  task->LoadFromStorage(file);
  task->Start();
  ASSERT_TRUE(StepUntil([&] { return !task->IsRunning(); }));
  EXPECT_EQ(task->GetDebugger(), nullptr);
  EXPECT_EQ(task->GetErrorMessage(), "[free.sct, 2] Runtime error: object with name 'nosuch' not found");
}

TEST_F(ScriptDebuggerTest, StackViewsAreTreesOfRows) {
  // Six values are pushed before nop; the rows list them top first, and nested arrays appear as
  // child rows.
  TScriptTask& task = StartDebugged("rows.sct", "[B\n'abc' /lit true 7 [A 1 [A ] ] 2.5\nnop\n]\n");
  while (Current(task) != "nop" && task.IsRunning()) {
    task.Debugger()->StepInto();
    ASSERT_TRUE(WaitStopped(task));
  }
  std::vector<TScrTreeRow> rows = scrrows::StackRows(task.GetContext()->OperandStack());
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[0].text, "0: 2.5 [TSLDouble]");
  EXPECT_EQ(rows[1].text, "1: [TSLArray]");
  ASSERT_EQ(rows[1].children.size(), 2u);
  EXPECT_EQ(rows[1].children[0].text, "0: 1 [TSLLongint]");
  EXPECT_EQ(rows[1].children[1].text, "1: [TSLArray]");
  EXPECT_EQ(rows[2].text, "2: 7 [TSLLongint]");
  EXPECT_EQ(rows[3].text, "3: true [TSLBoolean]");
  EXPECT_EQ(rows[4].text, "4: /lit [TSLIdent]");
  EXPECT_EQ(rows[5].text, "5: 'abc' [TSLString]");
  // A null object is shown as "-- nil --" after its label.
  EXPECT_EQ(scrrows::NodeText(nullptr, "x"), "x: -- nil --");
  const TSLRef<TSLObject> longString(new TSLString(false, std::string(300, 'a')));
  const std::string longText = scrrows::NodeText(longString.get(), "0");
  // A 300-character string is cut to 255 characters of text, the last three being "...".
  EXPECT_EQ(longText.size(), 255u);
  EXPECT_EQ(longText.substr(249), "aaa...");
  std::vector<TScrTreeRow> names = scrrows::DictionaryRows(task.GetContext()->Namespaces());
  const auto system = std::find_if(names.begin(), names.end(),
                                   [](const TScrTreeRow& row) { return row.text == "System: [TSLDictionary]"; });
  ASSERT_NE(system, names.end());
  EXPECT_FALSE(system->children.empty());
  // VarRows returns exactly two pairs, ObjectCount and RefCount, in that order.
  auto vars = scrrows::VarRows();
  ASSERT_EQ(vars.size(), 2u);
  EXPECT_EQ(vars[0].first, "ObjectCount");
  EXPECT_EQ(vars[1].first, "RefCount");
  task.Abort();
  ASSERT_TRUE(StepUntil([&] { return !task.IsRunning(); }));
}

}  // namespace
