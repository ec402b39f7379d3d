// A curve's data window in the windowed program against the simulated drive:
// a manual curve added to the device's curve service opens in its window
// from the curve's view ("Edit Curve Values"), one window per curve; points are added through the number dialog
// (which corrects a number out of range and keeps Enter to itself), values
// are edited (a cell that is no number comes up in a message box), a file
// is imported (a bad one changes nothing) and selected points go with Del.
// The test writes a screenshot of the window (build/CurveDataView.png).
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <fstream>

#include "curves/Curve.h"
#include "curves/CurveDataViewModel.h"
#include "curves/CurveDataWindows.h"
#include "curves/CurveManager.h"
#include "curves/CurveService.h"
#include "devices/ProviderUpdate.h"
#include "tests/ui/ProgramOverSimulator.h"
#include "ui/curves/BtnRightDlg.h"
#include "ui/curves/CurveDataViewForm.h"
#include "ui/curves/CurveViewForm.h"

namespace {

class CurveDataWindow : public uitest::ProgramOverSimulator {
 protected:
  // Logs in and adds a manual curve "Cam" of 16 setpoints 0, 1, ... 15 mm.
  void AddCurve() {
    ASSERT_TRUE(LoginThroughDialog("Drive on serial line", "COM1", "Axis X"));
    ASSERT_TRUE(WaitStarted("BOX1", 15000));
    ASSERT_TRUE(WaitUntil([&] { return Service().State() == ssStarted; }, 5000));
    auto made = std::make_unique<TCurve>(Manager());
    made->SetName("Cam");
    made->SetWizard(*Manager().FindWizard("Manual"));
    std::vector<double> values;
    for (int i = 0; i < 16; ++i) values.push_back(i * 0.001);
    made->SetSetpoints(values);
    TProviderUpdate lock(Service().Provider());
    curve = &Service().AppendCurve(std::move(made));
  }
  TCurveService& Service() {
    return dynamic_cast<TCurveService&>(Devices().GetDevice("BOX1").GetService(TCurveService::kServiceName));
  }
  const TCurveManager& Manager() { return *Form().Services().Find<TCurveManager>(); }
  static TCurveDataViewForm* DataWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* form = dynamic_cast<TCurveDataViewForm*>(widget); form != nullptr && form->isVisible()) return form;
    return nullptr;
  }
  static QString Cell(TCurveDataViewForm& window, int row, int column) {
    QAbstractItemModel& table = *window.Table().model();
    return table.data(table.index(row, column)).toString();
  }
  // Works the number dialog that open shows; false when it never came.
  bool InDialog(const std::function<void()>& open, const std::function<void(TBtnRightDlg&)>& work) {
    bool shown = false;
    auto poll = std::make_shared<std::function<void()>>();
    std::weak_ptr<std::function<void()>> again = poll;
    *poll = [&, again] {
      TBtnRightDlg* dialog = nullptr;
      for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* found = dynamic_cast<TBtnRightDlg*>(widget); found != nullptr && found->isVisible()) dialog = found;
      if (dialog == nullptr) {
        QTimer::singleShot(10, qApp, [again] {
          if (auto call = again.lock()) (*call)();
        });
        return;
      }
      shown = true;
      work(*dialog);
      if (dialog->isVisible()) dialog->reject();
    };
    QTimer::singleShot(0, qApp, [again] {
      if (auto call = again.lock()) (*call)();
    });
    open();
    return shown;
  }
  std::string File(const std::string& name, const std::string& text) {
    const std::string path = (dir / name).string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  TCurve* curve = nullptr;
};

TEST_F(CurveDataWindow, ShowsEditsAndImportsTheValuesOfAManualCurve) {
  AddCurve();
  // Opened as the engineer opens it: "Edit Curve Values" of the curve's view.
  QTreeWidgetItem* node = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return (node = OpenNode("Axis X on COM1", {"Curves", "Cam"})) != nullptr; }, 3000));
  Window()->Tree().setCurrentItem(node);
  ASSERT_TRUE(WaitUntil([&] { return ShownForm<TCurveViewForm>() != nullptr; }, 5000));
  QAction& edit = ShownForm<TCurveViewForm>()->EditAction();
  ASSERT_TRUE(WaitUntil([&] { return edit.isEnabled(); }, 3000)) << "a manual curve";
  edit.trigger();
  ASSERT_TRUE(WaitUntil([&] { return DataWindow() != nullptr; }, 3000));
  Manager().DataWindows().Show(Service(), *curve);
  EXPECT_EQ(Manager().DataWindows().Count(), 1) << "one window per curve";
  TCurveDataViewForm& window = *DataWindow();
  EXPECT_EQ(window.windowTitle(), "Cam");
  QAbstractItemModel& table = *window.Table().model();
  EXPECT_EQ(table.headerData(0, Qt::Horizontal).toString(), "Nbr");
  EXPECT_EQ(table.headerData(1, Qt::Horizontal).toString(), "Value [mm]");
  EXPECT_EQ(table.rowCount(), 16);
  EXPECT_EQ(Cell(window, 15, 0), "16");
  EXPECT_EQ(Cell(window, 15, 1), "15.000");
  EXPECT_EQ(window.AddAction().text(), "AddPoints");
  EXPECT_EQ(window.AddAction().toolTip(), "Add Points");
  EXPECT_EQ(window.AddAction().shortcut(), QKeySequence(Qt::CTRL | Qt::Key_A));
  EXPECT_EQ(window.InsertAction().text(), "InsertPoints");
  EXPECT_EQ(window.InsertAction().shortcut(), QKeySequence(Qt::CTRL | Qt::Key_I));
  EXPECT_EQ(window.RemoveAction().text(), "Remove Points");
  EXPECT_EQ(window.ImportAction().toolTip(), "Import Curve Values");

  // Three points through the dialog, after a number it put back.
  std::vector<std::string> boxes;
  ASSERT_TRUE(InDialog([&] { window.AddAction().trigger(); }, [&](TBtnRightDlg& dialog) {
    EXPECT_EQ(dialog.windowTitle(), "Input number of values");
    EXPECT_EQ(dialog.Question().text(), "How many points do you wish to add?");
    EXPECT_EQ(dialog.SpinEdit().value(), 1);
    dialog.SpinEdit().setValue(3);
    QTest::keyClick(&dialog.SpinEdit(), Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible()) << "Enter does not close the dialog";
    dialog.SpinEdit().setValue(20000);
    dialog.OkButton().click();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.SpinEdit().value(), 18735);
    boxes = MessageBoxTexts();
    CloseMessageBoxes();
    dialog.SpinEdit().setValue(3);
    dialog.OkButton().click();
  }));
  EXPECT_EQ(boxes, (std::vector<std::string>{"Value is too large. Max value is 18735"}));
  ASSERT_TRUE(WaitUntil([&] { return table.rowCount() == 19; }, 3000));
  EXPECT_EQ(curve->SetpointCount(), 19);
  EXPECT_EQ(Cell(window, 18, 1), "0.000");

  // Ctrl+I on the table inserts before the selected row.
  window.Table().setCurrentIndex(table.index(1, 1));
  window.Table().setFocus();
  ASSERT_TRUE(InDialog([&] { QTest::keyClick(&window.Table(), Qt::Key_I, Qt::ControlModifier); },
                       [&](TBtnRightDlg& dialog) {
                         EXPECT_EQ(dialog.Question().text(), "How many points do you wish to insert?");
                         dialog.SpinEdit().setValue(1);
                         dialog.OkButton().click();
                       }));
  ASSERT_TRUE(WaitUntil([&] { return table.rowCount() == 20; }, 3000));
  EXPECT_EQ(curve->Setpoint(1), 0);
  EXPECT_EQ(curve->Setpoint(2), 0.001);
  QTest::keyClick(&window.Table(), Qt::Key_Delete);
  ASSERT_TRUE(WaitUntil([&] { return table.rowCount() == 19; }, 3000)) << "and Del takes it away";
  EXPECT_EQ(curve->Setpoint(1), 0.001);

  // A value typed into a cell, and one that is no number.
  table.setData(table.index(1, 1), "2.5");
  ASSERT_TRUE(WaitUntil([&] { return curve->Setpoint(1) == 0.0025; }, 3000));
  table.setData(table.index(2, 1), "two");
  EXPECT_EQ(MessageBoxTexts(), (std::vector<std::string>{"'two' is not a valid floating point value"}));
  EXPECT_EQ(Cell(window, 2, 1), "2");
  CloseMessageBoxes();
  EXPECT_EQ(curve->Setpoint(2), 0.002);

  // An import appends the values after the first line; a bad one nothing.
  std::string file = File("values.csv", "99\r\n0.02\r\n0.021\r\n");
  window.AnswerImportFile = [&] { return std::optional<std::string>(file); };
  window.ImportAction().trigger();
  ASSERT_TRUE(WaitUntil([&] { return table.rowCount() == 21; }, 3000));
  EXPECT_EQ(Cell(window, 20, 1), "21.000");
  file = File("bad.csv", "1\n2\nx3\n");
  window.ImportAction().trigger();
  EXPECT_EQ(MessageBoxTexts(),
            (std::vector<std::string>{"'x3' is not a valid floating point value (line 3 of '" + file + "')"}));
  CloseMessageBoxes();
  EXPECT_EQ(curve->SetpointCount(), 21);

  // A drag from a value cell extends over the rows, in the value column.
  QWidget& cells = *window.Table().viewport();
  const QPoint from = window.Table().visualRect(table.index(1, 1)).center();
  const QPoint to = window.Table().visualRect(table.index(3, 0)).center();
  QTest::mousePress(&cells, Qt::LeftButton, {}, from);
  QTest::mouseMove(&cells, to);
  QTest::mouseRelease(&cells, Qt::LeftButton, {}, to);
  EXPECT_EQ(window.Model()->FirstSelectedRow(), 2);
  EXPECT_EQ(window.Model()->SelectedRowCount(), 3);
  EXPECT_EQ(window.Model()->SelectedColumn(), 1);
  EXPECT_FALSE(window.Table().selectionModel()->isSelected(table.index(3, 0)));

  window.resize(380, 420);
  window.Table().scrollToTop();
  QApplication::processEvents();
  const QImage shot = window.grab().toImage();
  EXPECT_TRUE(shot.save(QString::fromStdString(DV_SCREENSHOT_DIR "/CurveDataView.png"), "PNG"));

  // Del removes the selected rows: the three added zeros.
  window.Table().setCurrentIndex(table.index(16, 1));
  window.Table().selectionModel()->select(QItemSelection(table.index(16, 1), table.index(18, 1)),
                                          QItemSelectionModel::ClearAndSelect);
  ASSERT_EQ(window.Model()->SelectedRowCount(), 3);
  window.Table().setFocus();
  QTest::keyClick(&window.Table(), Qt::Key_Delete);
  ASSERT_TRUE(WaitUntil([&] { return table.rowCount() == 18; }, 3000));
  EXPECT_EQ(curve->Setpoint(16), 0.02);

  window.close();
  ASSERT_TRUE(WaitUntil([&] { return Manager().DataWindows().Count() == 0; }, 3000)) << "a closed window goes";

  // A window open at the logout goes with the device's curves.
  Manager().DataWindows().Show(Service(), *curve);
  ASSERT_TRUE(WaitUntil([&] { return DataWindow() != nullptr; }, 3000));
  ASSERT_TRUE(LogoutFromWindow("Axis X on COM1"));
  ASSERT_TRUE(WaitUntil([&] { return !Devices().HasDevice("BOX1"); }, 5000));
  EXPECT_EQ(Manager().DataWindows().Count(), 0);
  EXPECT_TRUE(WaitUntil([&] { return DataWindow() == nullptr; }, 3000));
}

}  // namespace
