// The script windows in the windowed program: "-Debug -Script:" opens the
// debugger on the command-line script, stopped before its first token; the
// module tree window's "&Script task manager" lists the task, and its
// "Abort task" ends it after the user confirmed the warning.
#include <unistd.h>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <memory>

#include "script/host/ScrTaManList.h"
#include "tests/ui/QtApp.h"
#include "ui/script/ScrTaManForm.h"
#include "ui/script/ScrView.h"
#include "ui/shell/QtProgram.h"
#include "ui/tree/TreeAppWindow.h"

namespace {

namespace fs = std::filesystem;

template <typename Window>
Window* TopLevel() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* window = dynamic_cast<Window*>(widget); window != nullptr && window->isVisible()) return window;
  return nullptr;
}

class ScriptWindowsInProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    dir_ = fs::temp_directory_path() / ("dv-scriptwin-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "Archives");
    const fs::path data(DV_PROGRAM_DATA_DIR);
    for (const char* file : {"Archives/Config.sla", "Archives/UnitService.sla", "Archives/CurveCreator.sla", "ViewConfig.ini"})
      fs::copy_file(data / file, dir_ / file);
  }
  void TearDown() override {
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QMessageBox*>(widget)) box->close();
    program_.reset();
    TScrView::CloseOrphans();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    fs::remove_all(dir_);
  }
  void Start(const std::string& script) {
    program_ = std::make_unique<TQtProgram>(std::vector<std::string>{"-NoAuto", "-Debug", "-Script:" + script},
                                            (dir_ / "dravoneth").string(), nullptr);
    program_->Start();
  }
  // The module tree window's entry of the tool menu, as the user picks it.
  QAction* ToolEntry(const QString& caption) {
    TTreeAppWindow* window = TopLevel<TTreeAppWindow>();
    if (window == nullptr) return nullptr;
    for (QAction* action : window->findChildren<QAction*>())
      if (action->text() == caption) return action;
    return nullptr;
  }

  fs::path dir_;
  std::unique_ptr<TQtProgram> program_;
};

TEST_F(ScriptWindowsInProgram, DebuggedScriptStopsAndTheTaskManagerAbortsIt) {
  const fs::path out = dir_ / "out.stx";
  const fs::path script = dir_ / "dbg.sct";
  std::ofstream(script) << "[B\n1 2 add\n'file://" << out.string() << "' exch saveobj\n]\n";
  Start(script.string());

  QPointer<TScrView> debugger;
  // Stopped before the first token: the stack views show the context.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    debugger = TopLevel<TScrView>();
    return debugger && debugger->ViewTree(TScrView::vDictStack).topLevelItemCount() > 0;
  }, 5000));
  EXPECT_TRUE(debugger->RunAction().isEnabled());
  EXPECT_EQ(debugger->ViewTree(TScrView::vOperandStack).topLevelItemCount(), 0);
  EXPECT_EQ(debugger->windowTitle(), "ScriptDebugger - [dbg.sct]");
  ASSERT_EQ(debugger->Pages().count(), 1);
  debugger->StepIntoAction().trigger();
  ASSERT_TRUE(QTest::qWaitFor([&] { return debugger->StepIntoAction().isEnabled(); }, 3000));
  EXPECT_EQ(debugger->ViewTree(TScrView::vOperandStack).topLevelItemCount(), 1);

  // The tool menu's entries are in the window the user works in.
  ASSERT_TRUE(QTest::qWaitFor([] { return TopLevel<TTreeAppWindow>() != nullptr; }, 5000));
  TopLevel<TTreeAppWindow>()->activateWindow();
  ASSERT_TRUE(QTest::qWaitFor([&] { return ToolEntry("&Script task manager") != nullptr; }, 5000));
  ToolEntry("&Script task manager")->trigger();
  TScrTaManForm* manager = TopLevel<TScrTaManForm>();
  ASSERT_NE(manager, nullptr);
  QTreeWidget& list = manager->ScriptTaskList();
  ASSERT_TRUE(QTest::qWaitFor([&] { return list.topLevelItemCount() == 1; }, 3000));
  EXPECT_EQ(list.topLevelItem(0)->toolTip(1).toStdString(), script.string());

  list.setCurrentItem(list.topLevelItem(0));
  QString asked;
  QTimer::singleShot(0, manager, [&] {
    if (!QTest::qWaitFor([] { return TopLevel<QMessageBox>() != nullptr; }, 3000)) return;
    if (QMessageBox* box = TopLevel<QMessageBox>()) {
      asked = box->text();
      box->button(QMessageBox::Yes)->click();
    }
  });
  manager->AbortButton().click();
  EXPECT_EQ(asked.toStdString(), TScrTaManList::kAbortWarning);
  ASSERT_TRUE(QTest::qWaitFor([&] { return program_->Form().ScriptTaskManager().RunningCount() == 0; }, 3000));
  EXPECT_FALSE(fs::exists(out)) << "the aborted script never reached its end";
  // The auto-freed task goes at the next pool drain, and with it its row;
  // its debugger window stays and tells how the run ended.
  EXPECT_TRUE(QTest::qWaitFor([&] { return program_->Form().ScriptTaskManager().Count() == 0; }, 4000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return list.topLevelItemCount() == 0; }, 2000));
  ASSERT_TRUE(debugger);
  EXPECT_TRUE(debugger->isVisible());
  EXPECT_EQ(debugger->StatusText().text(), "script task aborted");
  EXPECT_FALSE(debugger->RunAction().isEnabled());
  debugger->close();
  EXPECT_TRUE(QTest::qWaitFor([&] { return debugger.isNull(); }, 2000))
      << "a closed window that outlived its task goes";
}

}  // namespace
