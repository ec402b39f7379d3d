/*
 * Tests for the log windows. The filter editor edits a TDebugFilterList; the debug window serves
 * as the debug manager's output memo; log windows open and close only through TLogWindowManager;
 * and the program viewer lists an object registry. Dialogs and error reports are replaced by
 * callbacks (ExecDialog, ShowError), so no test waits for user input. Two helpers read a
 * QTreeWidget: one column's text across the rows, and the selected row.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTextBlock>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>

#include "app/log/DebugManager.h"
#include "app/log/LogWindowManager.h"
#include "app/registry/ObjectRegistry.h"
#include "tests/ui/QtApp.h"
#include "ui/log/DebugWindow.h"
#include "ui/log/FilterEditor.h"
#include "ui/log/LogWindow.h"
#include "ui/log/ProgramViewer.h"

namespace {

// Visits top-level items only; child items are never read.
std::vector<std::string> ColumnTexts(QTreeWidget& list, int column) {
  std::vector<std::string> texts;
  for (int i = 0; i < list.topLevelItemCount(); ++i)
    texts.push_back(list.topLevelItem(i)->text(column).toStdString());
  return texts;
}

int SelectedRow(QTreeWidget& list) {
  const auto selected = list.selectedItems();
  // -1 when nothing is selected; with several selected, the row of the first in selectedItems
  // order.
  return selected.isEmpty() ? -1 : list.indexOfTopLevelItem(selected.first());
}

TEST(FilterEditor, EditsTheListAndKeepsTheSelectionWhereTheEditorShowsIt) {
  TestApp();
  TDebugFilterList filters;
  TFilterEditor editor(filters);
  std::vector<std::string> errors;
  editor.ShowError = [&](const std::string& e) { errors.push_back(e); };
  // A fresh filter list already holds three rows, read here as column 1 (code) and column 3
  // (action).
  EXPECT_EQ(ColumnTexts(editor.List(), 1), (std::vector<std::string>{"0000", "0103", "0203"}));
  EXPECT_EQ(ColumnTexts(editor.List(), 3), (std::vector<std::string>{"Allow", "Deny", "Deny"}));

  // ExecDialog stands in for the modal dialog, and returning true accepts it. The hex fields give
  // code 0x0100 and mask 0xFF00, so 0x0105 & 0xFF00 = 0x0100 matches and evaluates to Deny.
  editor.ExecDialog = [](TFilterDialog& d) {
    EXPECT_EQ(d.Description().text().toStdString(), "New Filter") << "Add starts from a reset dialog";
    d.Description().setText("trace 01xx");
    d.Code().setText("100");
    d.Mask().setText("ff00");
    d.SetAction(faDeny);
    return true;
  };
  editor.Add();
  EXPECT_EQ(SelectedRow(editor.List()), 3);
  EXPECT_EQ(filters.Rows().back().Mask, 0xFF00);
  EXPECT_EQ(filters.Evaluate(0x0105), faDeny);

  editor.ExecDialog = [](TFilterDialog& d) {
    EXPECT_EQ(d.Code().text().toStdString(), "0100") << "Edit fills the dialog from the row";
    // "zz" is not hex: the editor reports one error through ShowError and leaves the row's code at
    // 0x0100.
    d.Code().setText("zz");
    return true;
  };
  editor.Edit();
  EXPECT_EQ(errors.size(), 1u);
  EXPECT_EQ(filters.Rows().back().Code, 0x0100) << "a refused entry changes nothing";

  editor.Delete();
  EXPECT_EQ(SelectedRow(editor.List()), 2) << "deleting the last row selects the new last";
  // With row 0 selected and current, three deletes empty the list. Evaluate on an empty list gives
  // faNone.
  editor.List().topLevelItem(0)->setSelected(true);
  editor.List().setCurrentItem(editor.List().topLevelItem(0));
  editor.Delete();
  editor.Delete();
  editor.Delete();
  EXPECT_EQ(editor.List().topLevelItemCount(), 0);
  EXPECT_EQ(SelectedRow(editor.List()), -1);
  EXPECT_EQ(filters.Evaluate(0), faNone);
}

TEST(DebugWindow, ShowsTheLogAndSavesIt) {
  TestApp();
  TDebugManager manager;
  TFilterEditor filterEditor(manager.Filters());
  TDebugWindow window(manager, filterEditor);
  manager.SetOutputMemo(&window);
  EXPECT_EQ(window.Memo().toPlainText().toStdString(), "Debug Window");
  manager.Info("ready");
  // The expected memo has no line for this Output with code 0x0103, a code the default list shows
  // as Deny.
  manager.Output(1, 0x0103, "03 ");
  window.Flush();
  EXPECT_EQ(window.Memo().toPlainText().toStdString(), "Debug Window\n[0000] ***INFO: ready");
  // The loop runs 0 to kMaxLines+4, so the newest block is info number kMaxLines+4.
  for (int i = 0; i < TDebugWindow::kMaxLines + 5; ++i) manager.Info(std::to_string(i));
  window.Flush();
  EXPECT_EQ(window.Memo().blockCount(), TDebugWindow::kMaxLines) << "the memo keeps the newest lines only";
  EXPECT_EQ(window.Memo().document()->lastBlock().text().toStdString(),
            "[0000] ***INFO: " + std::to_string(TDebugWindow::kMaxLines + 4));
  window.Clear();
  manager.Info("ready");
  // The process id in the name keeps parallel runs apart. After Clear, the saved text has no title
  // line.
  const auto file = std::filesystem::temp_directory_path() / ("dv-debug-" + std::to_string(getpid()) + ".txt");
  window.SaveTo(QString::fromStdString(file.string()));
  std::ifstream in(file);
  const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(saved, "[0000] ***INFO: ready\n");
  std::filesystem::remove(file);
  window.show();
  window.close();
  EXPECT_FALSE(window.isVisible()) << "closing only hides the debug window";
}

TEST(LogWindow, RefusesForeignClosesAndDiesWithTheManagersClose) {
  TestApp();
  TQtLogWindowFactory factory;
  TLogWindowManager manager(factory);
  int aborts = 0;
  // The abort callback counts clicks of the window's Abort button; the third argument is passed as
  // null.
  ILogWindow* opened = manager.Open("Saving configuration", [&](ILogWindow&) { ++aborts; }, nullptr);
  auto* window = dynamic_cast<TLogWindow*>(opened);
  ASSERT_NE(window, nullptr);
  QPointer<TLogWindow> alive(window);
  EXPECT_EQ(window->Caption(), "Saving configuration");
  manager.AddLine(opened, "parameters");
  EXPECT_EQ(window->OutMemo().toPlainText().toStdString(), "parameters");
  window->AbortButton().click();
  EXPECT_EQ(aborts, 1);
  window->resize(500, 300);
  QCoreApplication::processEvents();
  QWidget* panel = window->AbortButton().parentWidget();
  // After the resize, the Abort button is centred in its panel: x = panel width / 2 - button width
  // / 2, using integer division.
  EXPECT_EQ(window->AbortButton().x(), panel->width() / 2 - window->AbortButton().width() / 2);
  EXPECT_FALSE(window->close()) << "only the manager closes a log window";
  EXPECT_TRUE(window->isVisible());
  manager.Close(opened);
  // The window is expected to be deleted by a deferred delete. Delivering those events lets the
  // QPointer turn null.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(alive.isNull());
}

TEST(ProgramViewer, ListsTheRegistryInRegistrationOrder) {
  TestApp();
  TObjectRegistryManager registry;
  // The locals' addresses only serve as distinct object pointers for the registry.
  int a, b;
  registry.RegisterObject(&a, "DebugManager", "DebugManager", 1, 0);
  registry.RegisterObject(&b, "MainScheduler", "MxScheduler", 1, 0);
  TProgramViewer viewer(registry);
  viewer.show();
  EXPECT_EQ(ColumnTexts(viewer.List(), 0), (std::vector<std::string>{"DebugManager", "MainScheduler"}));
  EXPECT_EQ(ColumnTexts(viewer.List(), 1), (std::vector<std::string>{"DebugManager", "MxScheduler"}));
  EXPECT_EQ(viewer.List().topLevelItem(0)->textAlignment(2) & Qt::AlignRight, Qt::AlignRight);
  int c;
  registry.RegisterObject(&c, "StorageManager", "StorageManager", 1, 0);
  // The third registration appears only after the viewer is shown again, since showing refills the
  // list.
  viewer.hide();
  viewer.show();
  EXPECT_EQ(viewer.List().topLevelItemCount(), 3) << "refilled each time it is shown";
}

}  // namespace
