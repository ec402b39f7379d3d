// The section list in the windowed program against the simulated drive:
// selecting the variable service's node lists its sections; the list's keys
// add, delete and open sections, and a taken name comes up in a message
// box. The test writes a screenshot of the window (build/VariableSections.png).
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "tests/ui/ProgramOverSimulator.h"
#include "ui/variables/VarDirViewForm.h"

namespace {

class SectionListWindow : public uitest::ProgramOverSimulator {
 protected:
  void OpenVariables() {
    ASSERT_TRUE(LoginThroughDialog("Drive on serial line", "COM1", "Axis X"));
    ASSERT_TRUE(WaitStarted("BOX1", 15000));
    QTreeWidgetItem* variables = nullptr;
    ASSERT_TRUE(WaitUntil(
        [&] {
          QTreeWidgetItem* device = DeviceNode("Axis X on COM1");
          if (device != nullptr) device->setExpanded(true);
          variables = device != nullptr ? Child(device, "Variables") : nullptr;
          return variables != nullptr;
        },
        3000));
    Window()->Tree().setCurrentItem(variables);
    ASSERT_TRUE(WaitUntil([&] { return View() != nullptr && View()->List().topLevelItemCount() > 1; }, 5000));
  }
  TVarDirViewForm* View() { return ShownForm<TVarDirViewForm>(); }
  QTreeWidgetItem* Row(const QString& name) {
    const auto found = View()->List().findItems(name, Qt::MatchExactly, 0);
    return found.isEmpty() ? nullptr : found.front();
  }
  // A key on the list with the row current, as the engineer would press it.
  void Key(const QString& row, Qt::Key key) {
    if (!row.isEmpty()) View()->List().setCurrentItem(Row(row));
    View()->List().setFocus();
    QTest::keyClick(&View()->List(), key);
  }
};

TEST_F(SectionListWindow, ListsAddsDeletesAndOpensSections) {
  OpenVariables();
  TVarDirViewForm& view = *View();
  QTreeWidgetItem* first = view.List().topLevelItem(0);
  EXPECT_EQ(first->text(1), "SP");
  EXPECT_EQ(view.List().headerItem()->text(0), "Section");
  EXPECT_EQ(view.List().columnWidth(0), 200);
  view.List().setCurrentItem(first);
  EXPECT_FALSE(view.DeleteAction().isEnabled()) << "a generated section stays";

  QString asked;
  view.AnswerName = [&](const QString& title) {
    asked = title;
    return std::optional<std::string>("Mine");
  };
  Key("", Qt::Key_Insert);
  EXPECT_EQ(asked, "Create New Variable Section");
  ASSERT_TRUE(WaitUntil([&] { return Row("Mine") != nullptr; }, 3000));
  EXPECT_EQ(Row("Mine")->text(1), "");
  EXPECT_EQ(view.List().currentItem(), Row("Mine"));
  EXPECT_TRUE(view.DeleteAction().isEnabled());

  view.AnswerName = [](const QString&) { return std::optional<std::string>("Spare"); };
  view.AddAction().trigger();
  ASSERT_TRUE(WaitUntil([&] { return Row("Spare") != nullptr; }, 3000));
  Key("Spare", Qt::Key_Delete);
  ASSERT_TRUE(WaitUntil([&] { return Row("Spare") == nullptr; }, 3000));

  view.AnswerName = [](const QString&) { return std::optional<std::string>("Mine"); };
  view.AddAction().trigger();
  ASSERT_TRUE(WaitUntil([&] { return !MessageBoxTexts().empty(); }, 3000));
  EXPECT_EQ(MessageBoxTexts().front(), "TVariableService.CreateDir: variable section with name 'Mine' allready exists");
  CloseMessageBoxes();

  Window()->resize(760, 480);
  view.List().setCurrentItem(Row("Mine"));
  QApplication::processEvents();
  const QImage shot = Window()->grab().toImage();
  EXPECT_TRUE(shot.save(QString::fromStdString(DV_SCREENSHOT_DIR "/VariableSections.png"), "PNG"));

  // Enter opens the section: its node in the tree becomes the selection.
  Key("Mine", Qt::Key_Return);
  ASSERT_TRUE(WaitUntil(
      [&] {
        QTreeWidgetItem* current = Window()->Tree().currentItem();
        return current != nullptr && current->text(0) == "Mine" && current->parent() != nullptr &&
               current->parent()->text(0) == "Variables";
      },
      3000));
}

}  // namespace
