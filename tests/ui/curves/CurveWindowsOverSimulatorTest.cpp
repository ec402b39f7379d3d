// The curve windows in the windowed program against the simulated drive:
// the "Curves" node lists the device's curves; the wizard form makes and
// edits them, the list joins, deletes, writes and reads them, and a curve's
// node shows it on the diagram control, fitted. The tests write screenshots
// (build/CurveList.png, build/CurveView.png, build/CurveWizard.png).
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <functional>

#include "curves/Curve.h"
#include "curves/CurveService.h"
#include "curves/CurveWizardForm.h"
#include "curves/ObjCntManager.h"
#include "tests/ui/ProgramOverSimulator.h"
#include "ui/curves/CurveListViewForm.h"
#include "ui/curves/CurveViewForm.h"
#include "ui/curves/CurveWizardDialog.h"
#include "ui/script/ScrView.h"

namespace {

// OpenList logs in on the simulated drive "BOX1", selects its "Curves" node and waits for the list
// form. The other helpers work that list by row name. They answer the wizard form through the
// list's AnswerWizard hook, so no wizard dialog is shown.
class CurveWindows : public uitest::ProgramOverSimulator {
 protected:
  void OpenList() {
    ASSERT_TRUE(LoginThroughDialog("Drive on serial line", "COM1", "Axis X"));
    ASSERT_TRUE(WaitStarted("BOX1", 15000));
    // The assignment inside the predicate keeps the found node for the selection below. The wait
    // covers the tree filling in the node's children once it is opened.
    ASSERT_TRUE(WaitUntil([&] { return (curves = OpenNode("Axis X on COM1", {"Curves"})) != nullptr; }, 3000));
    Window()->Tree().setCurrentItem(curves);
    ASSERT_TRUE(WaitUntil([&] { return List() != nullptr; }, 5000));
  }
  TCurveListViewForm* List() { return ShownForm<TCurveListViewForm>(); }
  TCurveService& Service() {
    return dynamic_cast<TCurveService&>(Devices().GetDevice("BOX1").GetService(TCurveService::kServiceName));
  }
  // Matches exactly in column 0, the name column; gives nullptr when no row has that name.
  QTreeWidgetItem* Row(const QString& name) {
    const auto found = List()->List().findItems(name, Qt::MatchExactly, 0);
    return found.isEmpty() ? nullptr : found.front();
  }
  static int WizardIndex(const TCurveWizardForm& form, const std::string& name) {
    const auto names = form.WizardNames();
    // Gives the name's position in the wizard list; a name that is absent yields the list's size.
    return static_cast<int>(std::find(names.begin(), names.end(), name) - names.begin());
  }
  // Makes a curve through the list's action, the wizard form answered by fill.
  void NewCurve(const std::function<void(TCurveWizardForm&)>& fill, const QString& name) {
    // Returning true stands for the engineer accepting the wizard. fill is captured by value
    // because the hook is called after this function has set it.
    List()->AnswerWizard = [fill](TCurveWizardForm& form) {
      fill(form);
      return true;
    };
    List()->Action(TCurveListAction::NewCurve).trigger();
    // Waits until the list shows a row with the new name.
    ASSERT_TRUE(WaitUntil([&] { return Row(name) != nullptr; }, 3000)) << name.toStdString();
  }
  void Select(const QStringList& names) {
    List()->List().clearSelection();
    // Each name must already be listed, since Row's result is used without a check.
    for (const QString& name : names) Row(name)->setSelected(true);
  }
  // Sets the start and end positions of the "Ramp" wizard. Time and length keep the form's
  // defaults, which the first test reads back as 1000 ms and 16 samples.
  static void Ramp(TCurveWizardForm& form, const std::string& name, double start, double end) {
    form.SetWizard(WizardIndex(form, "Ramp"));
    form.Name = name;
    form.StartPoint = start;
    form.EndPoint = end;
  }

  QTreeWidgetItem* curves = nullptr;
};

TEST_F(CurveWindows, TheListMakesEditsJoinsDeletesWritesAndReadsCurves) {
  OpenList();
  TCurveListViewForm& view = *List();
  EXPECT_EQ(view.Action(TCurveListAction::NewCurve).toolTip(), "New Curve");
  EXPECT_EQ(view.Action(TCurveListAction::JoinCurves).toolTip(), "Join Curves");
  EXPECT_EQ(view.Action(TCurveListAction::Write).toolTip(), "Write Curve Sector");
  EXPECT_FALSE(view.Action(TCurveListAction::NewInputTable).isEnabled());
  EXPECT_EQ(view.List().headerItem()->text(3), "Parameter");
  EXPECT_EQ(view.List().columnWidth(3), 200);

  NewCurve([](TCurveWizardForm& form) { Ramp(form, "Up", 0, 10); }, "Up");
  EXPECT_EQ(Row("Up")->text(1), "1");
  EXPECT_EQ(Row("Up")->text(2), "Curve, Linear position Ramp");
  EXPECT_EQ(Row("Up")->text(3), "1000 ms, 16 Samples");
  NewCurve([](TCurveWizardForm& form) { Ramp(form, "Down", 10, 0); }, "Down");

  Select({"Up"});
  // With one curve selected Join stays disabled; two selected curves enable it.
  EXPECT_FALSE(view.Action(TCurveListAction::JoinCurves).isEnabled());
  Select({"Up", "Down"});
  EXPECT_TRUE(view.Action(TCurveListAction::JoinCurves).isEnabled());
  std::vector<int> asked;
  // Up ends at 10 and Down starts at 10, so the join should ask no yes/no question; any call fails
  // the test.
  view.AnswerYesNo = [](const std::string& text) {
    ADD_FAILURE() << "the curves meet: " << text;
    return true;
  };
  // Records the bounds and default the join offers for its sample count, then accepts the default
  // so the joined row can be checked against it.
  view.AnswerNumber = [&](int min, int max, int initial) {
    asked = {min, max, initial};
    return std::optional<int>(initial);
  };
  view.Action(TCurveListAction::JoinCurves).trigger();
  ASSERT_TRUE(WaitUntil([&] { return view.List().topLevelItemCount() == 3; }, 3000));
  ASSERT_EQ(asked.size(), 3u);
  // The sample count may range from 3 to 4096.
  EXPECT_EQ(asked[0], 3);
  EXPECT_EQ(asked[1], 4096);
  QTreeWidgetItem* joined = view.List().topLevelItem(2);
  EXPECT_EQ(joined->text(2), "Curve, Linear position Manual");
  // Two ramps of 1000 ms each join into one curve of 2000 ms.
  EXPECT_EQ(joined->text(3), QStringLiteral("2000 ms, %1 Samples").arg(asked[2]));
  joined->setSelected(true);
  // Leaves only the joined row selected, so Del removes it and not the two ramps.
  Select({joined->text(0)});
  view.List().setFocus();
  QTest::keyClick(&view.List(), Qt::Key_Delete);
  ASSERT_TRUE(WaitUntil([&] { return view.List().topLevelItemCount() == 2; }, 3000));

  // Edited in place: the ramp ends higher, the name changes.
  Select({"Up"});
  // This is the last setpoint of a ramp from 0 to 10. Moving its end to 30 should triple it, as
  // checked after the edit.
  const double oldEnd = Service().Curve(0)->Setpoints().back();
  view.AnswerWizard = [](TCurveWizardForm& form) {
    EXPECT_TRUE(form.Editing());
    EXPECT_DOUBLE_EQ(form.EndPoint, 10);
    form.EndPoint = 30;
    form.Name = "Higher";
    return true;
  };
  view.Action(TCurveListAction::EditProperties).trigger();
  ASSERT_TRUE(WaitUntil([&] { return Row("Higher") != nullptr; }, 3000));
  EXPECT_DOUBLE_EQ(Service().Curve(0)->Setpoints().back(), 3 * oldEnd);

  // A refused value changes nothing and says why.
  Select({"Higher"});
  view.AnswerWizard = [](TCurveWizardForm& form) {
    // A negative time is refused. The row keeps its earlier "1000 ms, 16 Samples", as checked
    // below.
    form.TimeMs = -5;
    return true;
  };
  view.Action(TCurveListAction::EditProperties).trigger();
  ASSERT_TRUE(WaitUntil([&] { return !MessageBoxTexts().empty(); }, 3000));
  EXPECT_NE(MessageBoxTexts().front().find("Invalid curve time"), std::string::npos) << MessageBoxTexts().front();
  CloseMessageBoxes();
  EXPECT_EQ(Row("Higher")->text(3), "1000 ms, 16 Samples");

  // To the drive and back.
  QAction& write = view.Action(TCurveListAction::Write);
  // Write stays disabled until the simulated drive grants control.
  ASSERT_TRUE(WaitUntil([&] { return write.isEnabled(); }, 5000)) << "the drive gives control";
  write.trigger();
  ASSERT_TRUE(WaitUntil([&] { return Service().IsIdle() && write.isEnabled(); }, 10000));
  EXPECT_EQ(Service().LastError(), "");
  // Down is removed only on this side, so listing both rows after Read shows they came back from
  // the drive.
  Service().RemoveCurve(1);
  view.Action(TCurveListAction::Read).trigger();
  ASSERT_TRUE(WaitUntil([&] { return Service().IsIdle() && view.List().topLevelItemCount() == 2; }, 10000));
  EXPECT_NE(Row("Higher"), nullptr);
  EXPECT_NE(Row("Down"), nullptr);

  // With Ctrl held the read stops in the script debugger before its first
  // step, and goes on from there.
  view.CtrlHeld = [] { return true; };
  QAction& read = view.Action(TCurveListAction::Read);
  ASSERT_TRUE(WaitUntil([&] { return read.isEnabled(); }, 5000));
  read.trigger();
  // Top-level widgets are scanned on each pass. The debugger counts as ready once its Run action
  // is enabled.
  TScrView* debugger = nullptr;
  ASSERT_TRUE(WaitUntil(
      [&] {
        for (QWidget* widget : QApplication::topLevelWidgets())
          if (auto* found = dynamic_cast<TScrView*>(widget); found != nullptr && found->isVisible()) debugger = found;
        return debugger != nullptr && debugger->RunAction().isEnabled();
      },
      5000));
  EXPECT_EQ(debugger->windowTitle(), "ScriptDebugger - [fdfd]");
  // The read is still unfinished while the debugger holds it.
  EXPECT_FALSE(Service().IsIdle());
  debugger->RunAction().trigger();
  ASSERT_TRUE(WaitUntil([&] { return Service().IsIdle(); }, 10000));
  EXPECT_EQ(Service().LastError(), "");
  debugger->close();

  Window()->resize(860, 420);
  QApplication::processEvents();
  EXPECT_TRUE(Window()->grab().toImage().save(QString::fromStdString(DV_SCREENSHOT_DIR "/CurveList.png"), "PNG"));
}

// Makes a Minimal Jerk curve of 500 ms rising to 100 mm. Return on its row selects the curve's
// node in the tree and shows its view.
TEST_F(CurveWindows, AMinimalJerkCurveShowsFittedInItsView) {
  OpenList();
  NewCurve(
      [](TCurveWizardForm& form) {
        form.SetWizard(WizardIndex(form, "Minimal Jerk"));
        form.Name = "Smooth";
        form.TimeMs = 500;
        form.EndPoint = 100;
        form.Length = 200;
      },
      "Smooth");
  List()->List().setCurrentItem(Row("Smooth"));
  Select({"Smooth"});
  List()->List().setFocus();
  QTest::keyClick(&List()->List(), Qt::Key_Return);
  ASSERT_TRUE(WaitUntil([&] { return ShownForm<TCurveViewForm>() != nullptr; }, 5000));
  TCurveViewForm& view = *ShownForm<TCurveViewForm>();
  EXPECT_EQ(Window()->Tree().currentItem()->text(0), "Smooth");
  EXPECT_FALSE(view.EditAction().isEnabled()) << "only a manual curve is edited by hand";
  Window()->resize(900, 560);
  QApplication::processEvents();
  const TGraphControl& control = view.Graph()->Control();
  ASSERT_GT(control.DivCountX(), 0);
  // The x axis covers exactly the curve's 500 ms: the division value times the division count
  // gives 500, starting at 0.
  EXPECT_DOUBLE_EQ(control.DivValueX(), 500.0 / control.DivCountX());
  EXPECT_DOUBLE_EQ(control.OriginX(), 0);
  EXPECT_LT(control.OriginY1(), 0) << "5 % room below the start";
  EXPECT_GT(control.OriginY1() + control.DivValueY1() * control.DivCountY(), 100) << "and above the end";
  EXPECT_EQ(control.LabelsX().Caption.Text, "Time [ms]");
  EXPECT_EQ(control.LabelsY1().Caption.Text, "Linear position [mm]");
  EXPECT_TRUE(Window()->grab().toImage().save(QString::fromStdString(DV_SCREENSHOT_DIR "/CurveView.png"), "PNG"));
}

// Builds the wizard form and dialog directly over the service, instead of going through the list,
// and steps through the pages by hand.
TEST_F(CurveWindows, TheWizardFormAsksAPointToPointMove) {
  OpenList();
  TCurveWizardForm form(Service(), Form().Services().Find<TObjCntManager>()->Units());
  TCurveWizardDialog dialog(form, Window());
  dialog.show();
  dialog.Wizards().setCurrentRow(WizardIndex(form, "Point To Point"));
  dialog.NextButton().click();
  EXPECT_FALSE(dialog.Field("Time").isVisible()) << "the move decides its time";
  dialog.Field("Name").setText("Move");
  dialog.Field("EndPoint").setText("10");
  // A speed that is no number is refused on Next, and the dialog stays on page 1.
  dialog.Field("MaxSpeed").setText("abc");
  dialog.NextButton().click();
  ASSERT_TRUE(WaitUntil([&] { return !MessageBoxTexts().empty(); }, 3000));
  EXPECT_EQ(MessageBoxTexts().front(), "'abc' is not a valid number.");
  CloseMessageBoxes();
  EXPECT_EQ(dialog.Page(), 1);
  dialog.Field("MaxSpeed").setText("2");
  // setText does not emit editingFinished, so the signal is emitted here to make the dialog show
  // the computed time.
  emit dialog.Field("MaxSpeed").editingFinished();  // shows the move's time
  QApplication::processEvents();
  EXPECT_TRUE(dialog.grab().toImage().save(QString::fromStdString(DV_SCREENSHOT_DIR "/CurveWizard.png"), "PNG"));
  dialog.NextButton().click();
  ASSERT_EQ(dialog.Page(), 2);
  EXPECT_EQ(dialog.LengthSpin().value(), 16);
  // The length's upper limit is 2024 here, unlike the 4096 the join offers.
  EXPECT_EQ(dialog.LengthSpin().maximum(), 2024);
  dialog.LengthSpin().setValue(40);
  dialog.FinishButton().click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(form.Name, "Move");
  EXPECT_EQ(form.Length, 40);
  ASSERT_TRUE(form.MotionTimeMs().has_value());
  // An empty string from Finish means success; the service then holds the one new curve of 40
  // setpoints.
  EXPECT_EQ(form.Finish(), "");
  ASSERT_EQ(Service().CurveCount(), 1);
  EXPECT_EQ(Service().Curve(0)->SetpointCount(), 40);
  // The curve's Time is in seconds, so it is scaled to milliseconds to compare with the motion
  // time the form computed.
  EXPECT_NEAR(Service().Curve(0)->Time() * 1000, *form.MotionTimeMs(), 1e-9);
}

}  // namespace
