// The recording list in the windowed program against the simulated drive:
// selecting the oscilloscope's node lists its recording settings; the
// list's keys and actions add, rename, remove and open them, and a taken
// name comes up in a message box. The test writes a screenshot of the
// window (build/OsciItemsView.png).
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "tests/ui/ProgramOverSimulator.h"
#include "ui/scope/OsciItemsViewForm.h"

namespace {

class RecordingListWindow : public uitest::ProgramOverSimulator {
 protected:
  void OpenList() {
    ASSERT_TRUE(LoginThroughDialog("Drive on serial line", "COM1", "Axis X"));
    ASSERT_TRUE(WaitStarted("BOX1", 15000));
    ASSERT_TRUE(WaitUntil(
        [&] {
          QTreeWidgetItem* device = DeviceNode("Axis X on COM1");
          if (device != nullptr) device->setExpanded(true);
          scope = device != nullptr ? Child(device, "Oscilloscope") : nullptr;
          return scope != nullptr;
        },
        3000));
    Window()->Tree().setCurrentItem(scope);
    ASSERT_TRUE(WaitUntil([&] { return View() != nullptr; }, 5000));
  }
  TOsciItemsViewForm* View() { return ShownForm<TOsciItemsViewForm>(); }
  // The setting's node under the oscilloscope's, once the tree shows it.
  QTreeWidgetItem* Node(const QString& name) {
    scope->setExpanded(true);
    return Child(scope, name);
  }
  QTreeWidgetItem* Row(const QString& name) {
    const auto found = View()->List().findItems(name, Qt::MatchExactly, 0);
    return found.isEmpty() ? nullptr : found.front();
  }
  void Answer(const QString& name) {
    View()->AnswerName = [this, name](const QString& title, const QString& proposed) {
      asked << title + "|" + proposed;
      return std::optional<std::string>(name.toStdString());
    };
  }
  // A key on the list with the row current, as the engineer would press it.
  void Key(const QString& row, Qt::Key key) {
    if (!row.isEmpty()) View()->List().setCurrentItem(Row(row));
    View()->List().setFocus();
    QTest::keyClick(&View()->List(), key);
  }

  QTreeWidgetItem* scope = nullptr;
  QStringList asked;
};

TEST_F(RecordingListWindow, AddsRenamesRemovesAndOpensRecordingSettings) {
  OpenList();
  TOsciItemsViewForm& view = *View();
  EXPECT_EQ(view.AddAction().text(), "Add Item");
  EXPECT_EQ(view.AddAction().toolTip(), "Add Oscilloscope");
  EXPECT_EQ(view.RemoveAction().text(), "Remove Item ");
  EXPECT_EQ(view.RenameAction().text(), "Edit Properties");
  EXPECT_EQ(view.SelectAction().text(), "Select ");
  EXPECT_EQ(view.List().topLevelItemCount(), 0) << "a new drive has no recording settings";

  Answer("Trace");
  Key("", Qt::Key_Insert);
  ASSERT_TRUE(WaitUntil([&] { return Row("Trace") != nullptr; }, 3000));
  EXPECT_EQ(asked.front(), "Set Oscilloscope Name|Untitled");
  EXPECT_EQ(view.List().currentItem(), Row("Trace"));
  view.AddAction().trigger();
  ASSERT_TRUE(WaitUntil([&] { return Row("Trace (2)") != nullptr; }, 3000)) << "a taken name is made unique";
  ASSERT_TRUE(WaitUntil([&] { return Node("Trace (2)") != nullptr; }, 3000));

  Answer("Spare");
  view.List().setCurrentItem(Row("Trace (2)"));
  view.RenameAction().trigger();
  ASSERT_TRUE(WaitUntil([&] { return Row("Spare") != nullptr; }, 3000));
  EXPECT_EQ(asked.back(), "Set Oscilloscope Name|Trace (2)");
  ASSERT_TRUE(WaitUntil([&] { return Node("Spare") != nullptr; }, 3000));

  Answer("Trace");
  view.List().setCurrentItem(Row("Spare"));
  view.RenameAction().trigger();
  ASSERT_TRUE(WaitUntil([&] { return !MessageBoxTexts().empty(); }, 3000));
  EXPECT_EQ(MessageBoxTexts().front(), "A recording setting named 'Trace' already exists.");
  CloseMessageBoxes();
  EXPECT_NE(Row("Spare"), nullptr);

  // Two selected go with one key.
  Answer("Third");
  view.AddAction().trigger();
  ASSERT_TRUE(WaitUntil([&] { return Row("Third") != nullptr; }, 3000));
  view.List().clearSelection();
  Row("Spare")->setSelected(true);
  Row("Third")->setSelected(true);
  view.List().setFocus();
  QTest::keyClick(&view.List(), Qt::Key_Delete);
  ASSERT_TRUE(WaitUntil([&] { return Row("Spare") == nullptr && Row("Third") == nullptr; }, 3000));
  EXPECT_EQ(view.List().topLevelItemCount(), 1);
  EXPECT_EQ(view.CountLabel().text(), "1 recording setting");

  Window()->resize(760, 480);
  view.List().clearSelection();
  view.List().setCurrentItem(Row("Trace"));
  QApplication::processEvents();
  const QImage shot = Window()->grab().toImage();
  EXPECT_TRUE(shot.save(QString::fromStdString(DV_SCREENSHOT_DIR "/OsciItemsView.png"), "PNG"));

  // Enter opens the setting: its node in the tree becomes the selection.
  Key("Trace", Qt::Key_Return);
  ASSERT_TRUE(WaitUntil(
      [&] {
        QTreeWidgetItem* current = Window()->Tree().currentItem();
        return current != nullptr && current->text(0) == "Trace" && current->parent() != nullptr &&
               current->parent()->text(0) == "Oscilloscope";
      },
      3000));
}

}  // namespace
