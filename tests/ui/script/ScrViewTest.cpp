/*
 * Tests the script debugger window and the task manager window over real script tasks. The fixture
 * installs a factory, so each debugged task's debugger gets a TScrView, and the newest one is kept
 * in view_. Each test starts a task in debug mode, steps it until it stops, and drives the window
 * through its actions. The tests then check the bold mark on the current token, the red colour of
 * a breakpoint, when the commands are enabled, how the view panels are laid out and whether the
 * window lives on after its task. The last test lists and aborts a task through the manager form,
 * with questions answered by a fake.
 */
#include <gtest/gtest.h>

#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>

#include "script/host/ScrTaManList.h"
#include "tests/script/host/FakeScrTaManQuestions.h"
#include "tests/script/host/ScriptTaskKit.h"
#include "tests/ui/QtApp.h"
#include "ui/script/ScrTaManForm.h"
#include "ui/script/ScrView.h"

namespace {

class ScrViewTest : public ScriptTaskTest {
 protected:
  // TestApp must run before the base SetUp creates tasks whose debuggers build widgets. The
  // factory returns ownership of each view and keeps only a raw pointer to the newest one.
  void SetUp() override {
    TestApp();
    ScriptTaskTest::SetUp();
    tasks_->SetDebuggerViewFactory([this](TScriptDebugger& debugger) {
      auto view = std::make_unique<TScrView>(debugger);
      view_ = view.get();
      return view;
    });
  }
  // The orphan windows are closed only after the base tear-down has finished with the tasks.
  void TearDown() override {
    ScriptTaskTest::TearDown();
    TScrView::CloseOrphans();
  }
  // Debugging is switched on before Start, so the debugger and its view exist when the script
  // runs. The task is added to owned_ and the call waits for the first stop.
  TScriptTask& StartDebugged(const std::string& name, const std::string& text) {
    file_ = WriteScript(name, text);
    auto* task = static_cast<TScriptTask*>(Storage().CreateScriptTask());
    owned_.push_back(task);
    task->SetDebug(true);
    task->LoadFromStorage(file_);
    task->Start();
    EXPECT_TRUE(WaitStopped(*task));
    return *task;
  }
  bool WaitStopped(TScriptTask& task) {
    // The wait also ends when the task has stopped running, so a script that finishes without
    // halting does not wait out the step limit.
    return StepUntil([&] { return task.Debugger()->Model().ChangeCode() == scStopped || !task.IsRunning(); });
  }
  bool BoldAt(int position) {
    QTextEdit& edit = *static_cast<QTextEdit*>(view_->Pages().currentWidget());
    QTextCursor cursor(edit.document());
    // The +1 makes BoldAt(p) read the character at index p of the script text. This assumes the
    // editor shows the text exactly as written.
    cursor.setPosition(position + 1);  // the format of the character before the cursor
    return cursor.charFormat().fontWeight() == QFont::Bold;
  }
  QColor ColourAt(int position) {
    QTextEdit& edit = *static_cast<QTextEdit*>(view_->Pages().currentWidget());
    QTextCursor cursor(edit.document());
    cursor.setPosition(position + 1);
    return cursor.charFormat().foreground().color();
  }
  bool CommandsEnabled() {
    return view_->RunAction().isEnabled() && view_->StepIntoAction().isEnabled() &&
           view_->StepOverAction().isEnabled() && view_->ToggleBreakAction().isEnabled();
  }
  // This is not the negation of CommandsEnabled: if only some actions are enabled, both return
  // false.
  bool CommandsDisabled() {
    return !view_->RunAction().isEnabled() && !view_->StepIntoAction().isEnabled() &&
           !view_->StepOverAction().isEnabled() && !view_->ToggleBreakAction().isEnabled();
  }

  TScrView* view_ = nullptr;
  std::string file_;
};

TEST_F(ScrViewTest, ShowsTheSourceAndAStepMovesTheBoldMark) {
  const std::string text = "[B\n1 2 add\n]\n";
  TScriptTask& task = StartDebugged("view.sct", text);
  ASSERT_NE(view_, nullptr);
  EXPECT_TRUE(view_->isVisible());
  EXPECT_EQ(view_->windowTitle(), "ScriptDebugger - [view.sct]");
  ASSERT_EQ(view_->Pages().count(), 1);
  EXPECT_EQ(view_->Pages().tabText(0), "view.sct");
  EXPECT_EQ(view_->RunAction().shortcut(), QKeySequence(Qt::Key_F9));
  EXPECT_EQ(view_->StepIntoAction().shortcut(), QKeySequence(Qt::Key_F7));
  EXPECT_EQ(view_->StepOverAction().shortcut(), QKeySequence(Qt::Key_F8));
  EXPECT_EQ(view_->ToggleBreakAction().shortcut(), QKeySequence(Qt::Key_F5));
  EXPECT_TRUE(CommandsEnabled());
  // In "[B\n1 2 add\n]\n", '1' is at index 3 and '2' at index 5. The first stop marks '1'.
  const int one = static_cast<int>(text.find('1'));
  const int two = static_cast<int>(text.find('2'));
  EXPECT_TRUE(BoldAt(one));
  EXPECT_FALSE(BoldAt(two));

  // A step disables the commands until the debugger stops again. The mark then moves to '2', and
  // the operand stack holds the 1 just pushed.
  view_->StepIntoAction().trigger();
  EXPECT_TRUE(CommandsDisabled()) << "disabled while the step runs";
  ASSERT_TRUE(WaitStopped(task));
  EXPECT_TRUE(CommandsEnabled());
  EXPECT_FALSE(BoldAt(one));
  EXPECT_TRUE(BoldAt(two));
  QTreeWidget& operands = view_->ViewTree(TScrView::vOperandStack);
  ASSERT_EQ(operands.topLevelItemCount(), 1);
  EXPECT_EQ(operands.topLevelItem(0)->text(0), "0: 1 [TSLLongint]");

  view_->RunAction().trigger();
  ASSERT_TRUE(StepUntil([&] { return !task.IsRunning(); }));
  EXPECT_TRUE(CommandsDisabled());
  EXPECT_EQ(view_->StatusText().text(), "Script Finished!");
}

TEST_F(ScrViewTest, ToggleBreakPaintsTheTokenRedAndBlackAgain) {
  const std::string text = "[B\n1 2 add\n]\n";
  TScriptTask& task = StartDebugged("brk.sct", text);
  QTextEdit& edit = *static_cast<QTextEdit*>(view_->Pages().currentWidget());
  const int add = static_cast<int>(text.find("add"));
  QTextCursor caret(edit.document());
  // Placing the caret one character into "add" selects that token for the breakpoint toggle.
  caret.setPosition(add + 1);
  edit.setTextCursor(caret);
  view_->ToggleBreakAction().trigger();
  EXPECT_EQ(ColourAt(add), QColor(Qt::red));
  view_->ToggleBreakAction().trigger();
  EXPECT_EQ(ColourAt(add), QColor(Qt::black));
  // The task is aborted and waited for so that it has ended before the tear-down.
  task.Abort();
  ASSERT_TRUE(StepUntil([&] { return !task.IsRunning(); }));
}

TEST_F(ScrViewTest, ViewsShareThePanelWidthAndClosingAborts) {
  TScriptTask& task = StartDebugged("lay.sct", "[B\n1\n]\n");
  view_->resize(800, 600);
  // At 800 wide, the two visible trees split the panel in half: the first runs from x 1 with width
  // w/2 − 3, and the second from w/2 + 1 to the right edge. Showing the variable view starts it at
  // w/3·2 + 1.
  view_->LayoutViews();
  QTreeWidget& first = view_->ViewTree(TScrView::vOperandStack);
  QTreeWidget& second = view_->ViewTree(TScrView::vDictStack);
  EXPECT_FALSE(view_->ViewTree(TScrView::vVarView).isVisibleTo(view_));
  const int width = first.parentWidget()->width();
  EXPECT_EQ(first.geometry().x(), 1);
  EXPECT_EQ(first.geometry().width(), width / 2 - 3);
  EXPECT_EQ(second.geometry().x(), width / 2 + 1);
  EXPECT_EQ(second.geometry().right() + 1, width);
  view_->ViewAction(TScrView::vVarView).setChecked(true);
  QTreeWidget& vars = view_->ViewTree(TScrView::vVarView);
  EXPECT_EQ(vars.geometry().x(), width / 3 * 2 + 1);
  ASSERT_EQ(vars.topLevelItemCount(), 2);
  EXPECT_EQ(vars.topLevelItem(0)->text(0), "ObjectCount");
  EXPECT_EQ(vars.topLevelItem(1)->text(0), "RefCount");
  // Closing the debugger window aborts its task, which ends with "script task aborted".
  view_->close();
  ASSERT_TRUE(StepUntil([&] { return !task.IsRunning(); }));
  EXPECT_EQ(task.GetErrorMessage(), "script task aborted");
}

// A freed task (an auto-freed one goes soon after its end) leaves its shown
// window open with the end of its run; a window never shown goes with it.
TEST_F(ScrViewTest, ShownWindowOutlivesItsFreedTaskUntilClosed) {
  // When shown is true, the window outlives the deleted task. When false, the window is hidden
  // first and is freed together with the task.
  for (bool shown : {true, false}) {
    TScriptTask& task = StartDebugged(shown ? "gone.sct" : "hidden.sct", "[B\n1\n]\n");
    view_->RunAction().trigger();
    ASSERT_TRUE(StepUntil([&] { return !task.IsRunning(); }));
    QPointer<TScrView> window(view_);
    if (!shown) window->hide();
    // The task is taken out of the fixture's keeping before it is deleted here.
    Forget(&task);
    delete &task;
    if (!shown) {
      EXPECT_TRUE(window.isNull());
      continue;
    }
    ASSERT_FALSE(window.isNull());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->StatusText().text(), "Script Finished!");
    EXPECT_TRUE(CommandsDisabled());
    window->StepIntoAction().trigger();  // no debugger any more: nothing happens
    window->ViewAction(TScrView::vExeStack).setChecked(true);
    window->close();
    // The closed orphan is freed only once its deferred deletion runs.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
  }
}

TEST_F(ScrViewTest, TaskManagerWindowListsAndAbortsTasks) {
  FakeScrTaManQuestions questions;
  TScrTaManForm form(*tasks_, &questions);
  EXPECT_EQ(form.windowTitle(), "Script task manager");
  EXPECT_EQ(form.ScriptTaskList().objectName(), "ScriptTaskList");
  TScriptTask& task = NewTask("[B 1 pop ] loop");
  task.GetContext()->SetScriptName("forever.sct");
  task.Start();
  // The endless loop gets some steps, so the list shows the task as Running.
  StepFor(50);
  form.Refresh();
  ASSERT_EQ(form.ScriptTaskList().topLevelItemCount(), 1);
  QTreeWidgetItem* row = form.ScriptTaskList().topLevelItem(0);
  EXPECT_EQ(row->text(0), QString::number(task.GetID()));
  EXPECT_EQ(row->text(1), "forever.sct");
  EXPECT_EQ(row->text(2), "Running");
  // With no row selected, Abort only beeps and refreshes the list, which is why the row is looked
  // up again.
  form.AbortButton().click();
  EXPECT_EQ(questions.beeps, 1) << "no selection";
  row = form.ScriptTaskList().topLevelItem(0);  // the click refreshed the list
  ASSERT_NE(row, nullptr);
  form.ScriptTaskList().setCurrentItem(row);
  // With the row current, Abort asks one question and the task ends aborted. A refresh afterwards
  // shows the list empty.
  form.AbortButton().click();
  ASSERT_EQ(questions.asked.size(), 1u);
  ASSERT_TRUE(StepUntil([&] { return !task.IsRunning(); }));
  EXPECT_EQ(task.GetErrorMessage(), "script task aborted");
  form.Refresh();
  EXPECT_EQ(form.ScriptTaskList().topLevelItemCount(), 0);
}

}  // namespace
