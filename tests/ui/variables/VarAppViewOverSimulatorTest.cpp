// The variable list in the windowed program against the simulated drive:
// selecting a section in the module tree lists its variables; "Read All"
// reads the live signals, the editor over the Value cell takes a typed
// value and keeps a refused one, and "Edit Properties" brings up the
// property inspector. The test writes screenshots of both windows
// (build/VariableView.png, build/PropertyEditor.png).
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QTest>

#include "tests/ui/ProgramOverSimulator.h"
#include "ui/QtText.h"
#include "ui/variables/VarAppViewForm.h"
#include "variables/VarAppViewModel.h"

namespace {

class VariableViewWindow : public uitest::ProgramOverSimulator {
 protected:
  void OpenSection(const QString& caption) {
    ASSERT_TRUE(LoginThroughDialog("Drive on serial line", "COM1", "Axis X"));
    ASSERT_TRUE(WaitStarted("BOX1", 15000));
    QTreeWidgetItem* section = nullptr;
    ASSERT_TRUE(WaitUntil(
        [&] {
          return (section = OpenNode("Axis X on COM1", {"Variables", caption})) != nullptr;
        },
        5000));
    Window()->Tree().setCurrentItem(section);
    ASSERT_TRUE(WaitUntil([&] { return View() != nullptr && View()->List().topLevelItemCount() > 5; }, 5000));
  }
  TVarAppViewForm* View() { return ShownForm<TVarAppViewForm>(); }
  QTreeWidgetItem* Row(const QString& name) {
    const auto found = View()->List().findItems(name, Qt::MatchExactly, 0);
    return found.isEmpty() ? nullptr : found.front();
  }
  QString Value(const QString& name) { return Row(name) != nullptr ? Row(name)->text(1) : QString(); }
};

TEST_F(VariableViewWindow, ReadsTheLiveSignalsEditsInPlaceAndInspectsAVariable) {
  OpenSection("Monitor");
  TVarAppViewForm& view = *View();
  ASSERT_NE(Row("ActTick"), nullptr);
  EXPECT_EQ(Row("ActTick")->text(0), "ActTick");
  EXPECT_TRUE(view.List().isColumnHidden(2)) << "details hidden, as the installation says";
  EXPECT_EQ(view.List().columnWidth(0), TVarAppViewModel::kNameWidth);
  EXPECT_EQ(view.CyclicButton().toolTip(), "Read All Variables Cyclically");

  // Two readings of the live signals: the tick and the sine move between them.
  view.Action("Read All")->trigger();
  ASSERT_TRUE(WaitUntil([&] { return !Value("ActTick").isEmpty() && !Value("ActSpeed").isEmpty(); }, 5000));
  const QString tick = Value("ActTick");
  const QString sine = Value("ActSpeed");
  QTest::qWait(120);
  view.Action("Read All")->trigger();
  ASSERT_TRUE(WaitUntil([&] { return Value("ActTick") != tick && Value("ActSpeed") != sine; }, 5000));

  // Details: three more columns, the address right-aligned.
  view.Action("Show Details")->trigger();
  EXPECT_FALSE(view.List().isColumnHidden(2));
  EXPECT_NE(view.Action("Hide Details"), nullptr);
  EXPECT_EQ(Row("ActTick")->text(3), "0100");
  EXPECT_EQ(Row("ActTick")->textAlignment(3) & Qt::AlignRight, Qt::AlignRight);

  // A new variable of the section takes a typed value; a refused one comes
  // up in a message box and stays in the editor.
  view.List().setCurrentItem(Row("ActTick"));
  EXPECT_FALSE(view.Editor().isVisible()) << "a generated signal is not written";
  view.Action("New UInt16 Variable")->trigger();
  ASSERT_TRUE(
      WaitUntil([&] { return Row("UserVar") != nullptr && view.List().currentItem() == Row("UserVar"); }, 5000));
  view.List().setFocus();
  QTest::keyClick(&view.List(), '7');
  ASSERT_TRUE(view.Editor().isVisible());
  EXPECT_EQ(view.Editor().text(), "7");
  EXPECT_EQ(view.Editor().geometry().left(), view.List().header()->sectionViewportPosition(1));
  QTest::keyClicks(&view.Editor(), "0000");
  QTest::keyClick(&view.Editor(), Qt::Key_Return);
  ASSERT_TRUE(WaitUntil([&] { return !MessageBoxTexts().empty(); }, 2000));
  EXPECT_EQ(MessageBoxTexts().front(), "TUInt16VarItem.DefaultDispStrToInt: value too big");
  EXPECT_EQ(view.Editor().text(), "70000");
  CloseMessageBoxes();
  view.Editor().setText("$12AB");
  QTest::keyClick(&view.Editor(), Qt::Key_Return);
  ASSERT_TRUE(WaitUntil([&] { return Value("UserVar") == "$12AB"; }, 3000));

  // The inspector of the selected signal: its class as the status, the
  // generated name and address not to be changed.
  view.List().setCurrentItem(Row("ActTick"));
  view.Action("Edit &Properties")->trigger();
  TPropertyInspector& inspector = view.Inspector();
  ASSERT_TRUE(WaitUntil([&] { return inspector.isVisible(); }, 2000));
  EXPECT_EQ(inspector.windowTitle(), "Property Editor");
  EXPECT_TRUE(inspector.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(inspector.Label(0).text(), "Caption");
  EXPECT_EQ(inspector.Edit(0).text(), "ActTick");
  EXPECT_FALSE(inspector.Edit(0).isEnabled());
  EXPECT_TRUE(inspector.Combo(6).isVisible());
  EXPECT_TRUE(inspector.Combo(6).isEnabled());
  EXPECT_EQ(inspector.Edit(1).y() - inspector.Edit(0).y(), TPropertyInspector::kRowPitch);
  EXPECT_FALSE(inspector.Label(7).isVisible());
  EXPECT_EQ(inspector.Status().text(), "UInt16 Variable");
  // A user variable's offset: a refused text is told and the field shows
  // the offset again.
  view.List().setCurrentItem(Row("UserVar"));
  ASSERT_TRUE(inspector.Edit(3).isEnabled());
  inspector.Edit(3).setFocus();
  inspector.Edit(3).selectAll();
  QTest::keyClicks(&inspector.Edit(3), "x1");
  QTest::keyClick(&inspector.Edit(3), Qt::Key_Return);
  ASSERT_TRUE(WaitUntil([&] { return !MessageBoxTexts().empty(); }, 2000));
  EXPECT_EQ(MessageBoxTexts().front(), "Property Value Error for 'Offset': 'x1' is not a valid float");
  EXPECT_EQ(inspector.Edit(3).text(), "0");
  CloseMessageBoxes();

  // The screenshots: the signals read cyclically, and the inspector.
  view.List().setCurrentItem(Row("ActSpeed"));
  view.CyclicButton().click();
  const QString before = Value("ActTick");
  ASSERT_TRUE(WaitUntil([&] { return Value("ActTick") != before; }, 5000));
  Window()->resize(900, 560);
  QApplication::processEvents();
  EXPECT_TRUE(Window()->grab().toImage().save(QString::fromStdString(DV_SCREENSHOT_DIR "/VariableView.png"), "PNG"));
  EXPECT_TRUE(inspector.grab().toImage().save(QString::fromStdString(DV_SCREENSHOT_DIR "/PropertyEditor.png"), "PNG"));
  view.CyclicButton().click();
  EXPECT_FALSE(view.CyclicButton().isChecked());
}

}  // namespace
