// The curve data window's logic on a device's curve service: the grid in
// the curve type's display unit, the actions of a manual curve carried out
// in the window's turn (and dropped when the curve changed meanwhile), cell
// edits, imports that change nothing on a bad line, the number dialog's
// limits, and the list of open windows.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "curves/BtnRightDlgModel.h"
#include "curves/Curve.h"
#include "curves/CurveDataViewModel.h"
#include "curves/CurveDataWindows.h"
#include "curves/CurveManager.h"
#include "curves/CurveService.h"
#include "devices/ProviderUpdate.h"
#include "runtime/MxRuntime.h"
#include "script/ArchiveStorage.h"
#include "script/FileStorage.h"
#include "tests/ErrorOf.h"
#include "tests/devices/DeviceTestKit.h"
#include "units/UnitManager.h"

namespace {

using testkit::ErrorOf;

// Each test gets a device "Box1" of the "Test" type wrapped in a curve service, with file and
// archive storage, base units, the standard wizards and the curve types loaded first.
class CurveData : public devtest::DeviceFixture {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    // The model's actions run in a later turn of this scheduler, which Pump drives, so it must be
    // set before any action is queued.
    mxruntime::SetMainScheduler(&scheduler);
    data.RegisterPlugin(std::make_unique<TFileStoragePlugin>(data), true);
    data.RegisterPlugin(std::make_unique<TArchiveStoragePlugin>(data), true);
    units.LoadBaseUnits("archive://Archives\\UnitService\\Units.stx");
    curves.RegisterStandardWizards();
    curves.LoadCurveTypes();
    curves.DataWindows().SetUnitManager(&units);
    Make(devtest::RegistryText({{"Test", "start"}}));
    service = std::make_unique<TCurveService>(manager->CreateDevice("Box1", "Test"), nullptr, curves, data);
    // Any message sent to shown while units or curves were loading fails the setup, and the first
    // one is printed.
    ASSERT_TRUE(shown.empty()) << shown.front();
  }
  void TearDown() override {
    // The model refers to the service, so it is dropped first. The directory that File wrote is
    // then removed, and the scheduler is cleared last.
    model.reset();
    service.reset();
    std::filesystem::remove_all(dir);
    mxruntime::SetMainScheduler(nullptr);
    DeviceFixture::TearDown();
  }

  // A curve of the wizard with these setpoints (base units) over time s.
  TCurve& AddCurve(const char* wizard, std::vector<double> setpoints, const char* type = "LinPosTime",
                   double time = 1) {
    auto curve = std::make_unique<TCurve>(curves);
    curve->SetName("Cam");
    curve->SetWizard(*curves.FindWizard(wizard));
    curve->SetCurveType(type);
    curve->SetTime(time);
    curve->SetSetpoints(std::move(setpoints));
    // The changes made while building the curve are cleared, so a test sees only what the window,
    // or one of its own hooks, changes afterwards.
    curve->ClearChanged();
    // The service takes ownership of the curve, and the returned reference is to the curve it now
    // holds.
    return service->AppendCurve(std::move(curve));
  }
  TCurveDataViewModel& Open(TCurve& curve) {
    // Opening replaces any earlier model, so the fixture holds at most one window's model at a
    // time.
    model = std::make_unique<TCurveDataViewModel>(*service, curve, TCurveUnits(curves, &units));
    model->OnError = [this](const std::string& text) { errors.push_back(text); };
    model->OnGone = [this] { ++gone; };
    return *model;
  }
  // The number dialog answered with n; what it asked is kept.
  void Answer(int n) {
    // Each question is recorded as "caption|text|min..max|value". For example, adding points to 16
    // setpoints records "...|0..18735|1".
    model->AskNumber = [this, n](TBtnRightDlgModel& dialog) {
      asked.push_back(dialog.Caption() + "|" + dialog.Text() + "|" + std::to_string(dialog.Minimum()) + ".." +
                      std::to_string(dialog.Maximum()) + "|" + std::to_string(dialog.Value()));
      return std::optional<int>(n);
    };
  }
  // Runs the action and pumps until its turn and the broadcast are over.
  void Run(TCurveDataAction action) {
    // Execute only queues the action. Pump then runs the turn in which the dialog is asked and the
    // curve is changed, followed by the broadcast that refills the grid.
    model->Execute(action);
    Pump();
  }
  std::string File(const std::string& name, const std::string& text) {
    std::filesystem::create_directories(dir);
    const std::filesystem::path path = dir / name;
    // The file is written in binary mode, so "\r\n" line endings reach the importer as written.
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }

  TStorageManager data{std::string(DV_PROGRAM_DATA_DIR) + "/"};
  std::vector<std::string> shown;
  TUnitManager units{data, [this](const std::string& text) { shown.push_back(text); }};
  TCurveManager curves{data, [this](const std::string& text) { shown.push_back(text); }};
  std::unique_ptr<TCurveService> service;
  std::unique_ptr<TCurveDataViewModel> model;
  std::vector<std::string> errors, asked;
  int gone = 0;
  // The directory name carries the process id, so test runs at the same time do not share files.
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("dv-curvedata-" + std::to_string(getpid()));
};

TEST_F(CurveData, GridShowsTheSetpointsInTheCurveTypesDisplayUnit) {
  struct Case {
    const char* type;
    double setpoint;
    const char* header;
    const char* value;
  };
  const Case cases[] = {
      {"LinPosTime", 0.0012346, "Value [mm]", "1.235"},
      {"RotPosTime", 1, "Value [deg]", "57.296"},
      {"SpeedTime", -0.25, "Value [mm/s]", "-250.000"},
      {"Unknown", 0.5, "Value []", "0.500"},  // no type: base values
  };
  // Row 0 holds the headers, so three setpoints give four rows, and row 2 holds setpoint 1
  // numbered "2". Its value is shown in the type's display unit with three decimals: 0.0012346
  // becomes 1.235 mm and 1 becomes 57.296 deg.
  for (const Case& c : cases) {
    TCurve& curve = AddCurve("Manual", {0, c.setpoint, 2e-3}, c.type);
    Open(curve);
    EXPECT_EQ(model->Caption(), curve.Name());
    EXPECT_EQ(model->RowCount(), 4) << c.type;
    EXPECT_EQ(model->Cell(0, 0), "Nbr");
    EXPECT_EQ(model->Cell(0, 1), c.header);
    EXPECT_EQ(model->Cell(2, 0), "2");
    EXPECT_EQ(model->Cell(2, 1), c.value) << c.type;
    EXPECT_EQ(model->Cell(4, 1), "") << "past the last row";
  }
}

TEST_F(CurveData, OnlyAManualCurveIsEditedAndSelectedInRanges) {
  TCurve& ramp = AddCurve("Ramp", {0, 1, 2, 3, 4});
  Open(ramp);
  EXPECT_FALSE(model->Editable());
  for (TCurveDataAction action : {TCurveDataAction::AddPoints, TCurveDataAction::InsertPoints,
                                  TCurveDataAction::RemovePoints, TCurveDataAction::Import})
    EXPECT_FALSE(model->Enabled(action));
  // A grid that cannot be edited keeps the selection to a single row.
  model->Select(2, 4, 1);
  EXPECT_EQ(model->SelectedRowCount(), 1);
  // On a ramp, leaving a cell queues nothing, so setpoint 1 is still 1 after the Pump.
  model->CellLeft(2, "7");
  Pump();
  EXPECT_EQ(ramp.Setpoint(1), 1);

  TCurve& manual = AddCurve("Manual", {0, 1, 2});
  Open(manual);
  EXPECT_TRUE(model->Editable());
  // A selection may be given in either order: rows 3 down to 2 start at row 2 and span two rows.
  // Removing both of three setpoints would leave only one, so removal is refused until one row is
  // selected.
  model->Select(3, 2, 1);
  EXPECT_EQ(model->FirstSelectedRow(), 2);
  EXPECT_EQ(model->SelectedRowCount(), 2);
  EXPECT_FALSE(model->Enabled(TCurveDataAction::RemovePoints)) << "one setpoint would remain";
  model->Select(2, 2, 1);
  EXPECT_TRUE(model->Enabled(TCurveDataAction::RemovePoints));
  model->Select(1, 9, 1);
  EXPECT_EQ(model->SelectedRowCount(), 3) << "held to the rows there are";
}

TEST_F(CurveData, AddsInsertsAndRemovesPointsInTheWindowsTurn) {
  std::vector<double> values;
  for (int i = 0; i < 16; ++i) values.push_back(i);
  TCurve& curve = AddCurve("Manual", values);
  Open(curve);
  Answer(2);
  // Pending shows the queued action, and the curve stays at 16 setpoints until Pump runs the turn.
  // The two points added are appended as zeros, and the grid gets 19 rows: the header plus 18.
  model->Execute(TCurveDataAction::AddPoints);
  EXPECT_EQ(model->Pending(), TCurveDataPending::AddPoints);
  EXPECT_EQ(curve.SetpointCount(), 16) << "not before the turn";
  Pump();
  EXPECT_EQ(asked, (std::vector<std::string>{"Input number of values|How many points do you wish to add?|0..18735|1"}));
  EXPECT_EQ(curve.SetpointCount(), 18);
  EXPECT_EQ(curve.Setpoint(17), 0);
  EXPECT_EQ(model->RowCount(), 19) << "refilled on the broadcast";
  EXPECT_EQ(model->Pending(), TCurveDataPending::None);

  Answer(1);
  model->Select(3, 3, 1);
  Run(TCurveDataAction::InsertPoints);
  // The dialog's maximum falls by the points already added: 18735 at 16 setpoints and 18733 at 18.
  EXPECT_EQ(asked.back(), "Input number of values|How many points do you wish to insert?|0..18733|1");
  // Inserting one point with row 3 selected puts a zero before setpoint 2, which gives {0, 1, 0,
  // 2}.
  EXPECT_EQ((std::vector<double>(curve.Setpoints().begin(), curve.Setpoints().begin() + 4)),
            (std::vector<double>{0, 1, 0, 2}));

  model->Select(2, 4, 1);
  Run(TCurveDataAction::RemovePoints);
  // Removing rows 2 to 4 drops the values 1, 0 and 2 from {0, 1, 0, 2, 3, 4 …}, which takes the
  // count from 19 back to 16.
  EXPECT_EQ((std::vector<double>(curve.Setpoints().begin(), curve.Setpoints().begin() + 3)),
            (std::vector<double>{0, 3, 4}));
  EXPECT_EQ(curve.SetpointCount(), 16);

  // A dialog that returns nothing cancels the action: the curve is left alone, the provider's
  // update count stays 0 and no error is reported.
  model->AskNumber = [](TBtnRightDlgModel&) { return std::nullopt; };
  Run(TCurveDataAction::AddPoints);
  EXPECT_EQ(curve.SetpointCount(), 16) << "cancelled";
  EXPECT_EQ(service->Provider().UpdateCount(), 0);
  EXPECT_TRUE(errors.empty());
}

TEST_F(CurveData, DropsAnActionWhenTheCurveChangedMeanwhile) {
  TCurve& curve = AddCurve("Manual", {0, 1, 2, 3});
  Open(curve);
  // The hook changes the curve while the dialog is up, so the queued insert finds the curve
  // changed and is dropped. Only the appended 9 remains.
  model->AskNumber = [&](TBtnRightDlgModel&) {
    curve.AppendSetpoint(9);  // another window's change while the dialog is up
    return std::optional<int>(2);
  };
  Run(TCurveDataAction::InsertPoints);
  EXPECT_EQ(curve.Setpoints(), (std::vector<double>{0, 1, 2, 3, 9}));
  EXPECT_EQ(model->Pending(), TCurveDataPending::None);

  // One pending action: a second finds it and does nothing.
  model->Select(1, 1, 1);
  model->Execute(TCurveDataAction::RemovePoints);
  Answer(3);
  // With RemovePoints already pending, this second Execute returns without asking. The Pump then
  // removes only the setpoint of row 1, which is the 0.
  model->Execute(TCurveDataAction::AddPoints);
  EXPECT_TRUE(asked.empty()) << "not even asked";
  Pump();
  EXPECT_EQ(curve.Setpoints(), (std::vector<double>{1, 2, 3, 9}));
}

TEST_F(CurveData, EditsAValueAndResetsACellThatIsNoNumber) {
  TCurve& curve = AddCurve("Manual", {0, 0.0012346, 0.002});
  Open(curve);
  // Leaving a cell with its own shown text, "1.235", queues nothing, even though it is not exactly
  // 0.0012346.
  model->CellLeft(2, model->Cell(2, 1));
  EXPECT_EQ(model->Pending(), TCurveDataPending::None) << "the shown rounding is no edit";
  // The text is trimmed and read in mm, so " 2.5 " is stored as 0.0025 and then shown as "2.500".
  model->CellLeft(2, " 2.5 ");
  EXPECT_EQ(model->Pending(), TCurveDataPending::SetValue);
  Pump();
  EXPECT_DOUBLE_EQ(curve.Setpoint(1), 0.0025);
  EXPECT_EQ(model->Cell(2, 1), "2.500");

  // A comma does not parse. The error is reported at once, the cell goes back to the setpoint
  // without fixed decimals ("2"), and nothing is queued.
  model->CellLeft(3, "2,5");
  EXPECT_EQ(errors, (std::vector<std::string>{"'2,5' is not a valid floating point value"}));
  EXPECT_EQ(model->Cell(3, 1), "2") << "the setpoint again, general text";
  EXPECT_EQ(model->Pending(), TCurveDataPending::None);
  EXPECT_EQ(curve.Setpoint(2), 0.002);
}

TEST_F(CurveData, ImportsTheValuesAfterTheFirstLineOnlyWhenEveryLineReads) {
  TCurve& curve = AddCurve("Manual", {0, 1});
  Open(curve);
  std::string asked;
  model->AskImportFile = [&](const std::string& title, const std::string& filter, const std::string& extension) {
    asked = title + "|" + filter + "|" + extension;
    return std::optional<std::string>(File("good.csv", "7\r\n1.5\r\n -2e-3\n"));
  };
  // The import runs at once, with no Pump. The first line ("7") is skipped, the lines may end in
  // "\r\n" or "\n" and carry leading spaces, and the values are appended as base values, not
  // display units.
  model->Execute(TCurveDataAction::Import);
  EXPECT_EQ(asked, "Import Curve Values|Curve Values (*.csv)|*.csv|csv");
  EXPECT_EQ(curve.Setpoints(), (std::vector<double>{0, 1, 1.5, -2e-3})) << "base values";
  EXPECT_EQ(model->RowCount(), 5);

  const std::string bad = File("bad.csv", "1\n2\nthree\n4\n");
  // The line "three" rejects the whole file, and the message names its line and path. A missing
  // path and a directory are both reported as unreadable, and the curve keeps its four setpoints.
  EXPECT_FALSE(model->ImportFile(bad));
  EXPECT_FALSE(model->ImportFile((dir / "missing.csv").string()));
  EXPECT_FALSE(model->ImportFile(dir.string()));
  EXPECT_EQ(errors, (std::vector<std::string>{
                        "'three' is not a valid floating point value (line 3 of '" + bad + "')",
                        "TCurveDataViewModel.Import: '" + (dir / "missing.csv").string() +
                            "' is no file that can be read",
                        "TCurveDataViewModel.Import: '" + dir.string() + "' is no file that can be read"}));
  EXPECT_EQ(curve.SetpointCount(), 4);
  EXPECT_EQ(service->Provider().UpdateCount(), 0);
}

TEST_F(CurveData, ACurveBeyondTheMostPointsOfferedCannotGrow) {
  // 0.8 ms offer 16 setpoints.
  TCurve& curve = AddCurve("Manual", std::vector<double>(16, 0.0), "LinPosTime", 0.0008);
  Open(curve);
  EXPECT_TRUE(model->Enabled(TCurveDataAction::AddPoints));
  EXPECT_EQ(model->PointsOffered(), 0);
  // The import is not held to the offer: it takes the curve to 17 setpoints. From then on adding
  // and inserting are off, but removing stays on.
  model->ImportFile(File("more.csv", "0\n1\n"));
  EXPECT_EQ(curve.SetpointCount(), 17);
  EXPECT_EQ(model->PointsOffered(), 0);
  EXPECT_FALSE(model->Enabled(TCurveDataAction::AddPoints));
  EXPECT_FALSE(model->Enabled(TCurveDataAction::InsertPoints));
  EXPECT_TRUE(model->Enabled(TCurveDataAction::RemovePoints));
}

TEST_F(CurveData, TheNumberDialogPutsAValueOutOfRangeBackToTheLimit) {
  const std::tuple<long long, int, const char*> cases[] = {
      {18736, 18735, "Value is too large. Max value is 18735"},
      {-1, 0, "Value is too small. Min value is 0"},
      {5, 5, ""},
      {18735, 18735, ""},
  };
  for (const auto& [typed, kept, message] : cases) {
    TBtnRightDlgModel dialog("Input number of values", "How many?", 0, 18735, 1);
    // Leave holds the typed value to the dialog's range and returns the message. A value inside
    // the range, including the limits themselves, gives no message.
    EXPECT_EQ(dialog.Leave(typed).value_or(""), message) << typed;
    EXPECT_EQ(dialog.Value(), kept) << typed;
  }
  // A maximum below the minimum is raised to the minimum, 0.
  EXPECT_EQ(TBtnRightDlgModel("c", "t", 0, -3, 1).Maximum(), 0) << "no negative range";
}

// A window that records what the list does with it.
struct FakeForm : ICurveDataViewForm {
  explicit FakeForm(std::vector<std::string>& log) : log(log) {}
  void Show(TCurveDataViewModel* model) override {
    log.push_back(model != nullptr ? "show " + model->Caption() : "unbind");
  }
  void Raise() override { log.push_back("raise"); }
  // Release logs, then deletes the form itself, so nothing may touch it afterwards. A Show with a
  // null model is logged as "unbind".
  void Release() override {
    log.push_back("release");
    delete this;
  }
  std::vector<std::string>& log;
};

TEST_F(CurveData, TheManagerKeepsOneWindowPerCurveUntilItOrItsCurveGoes) {
  std::vector<std::string> log;
  std::vector<FakeForm*> forms;
  TCurveDataWindows& windows = curves.DataWindows();
  TCurve& cam = AddCurve("Manual", {0, 1});
  TCurve& lift = AddCurve("Manual", {0, 1});
  // Without a form maker, Show refuses to open a window.
  EXPECT_EQ(ErrorOf([&] { windows.Show(*service, cam); }), "TCurveDataWindows.Show: no window for curve values");
  TCurveDataWindows::SetFormMaker([&] {
    forms.push_back(new FakeForm(log));
    return TCurveDataFormPtr(forms.back());
  });
  TCurveDataViewModel& camWindow = windows.Show(*service, cam);
  // Showing a curve that already has a window raises that window and returns the same model. The
  // second curve, also named Cam, is captioned "Cam (2)".
  EXPECT_EQ(&windows.Show(*service, cam), &camWindow);
  windows.Show(*service, lift);
  EXPECT_EQ(windows.Count(), 2);
  EXPECT_EQ(log, (std::vector<std::string>{"show Cam", "raise", "show Cam (2)"}));

  // Closing the form removes its model from the list, which is logged as "unbind" then "release".
  forms[0]->OnClosed();  // the engineer closed it
  EXPECT_EQ(windows.Find(cam), nullptr);
  EXPECT_EQ(windows.Count(), 1);

  {
    // The curve is removed inside a provider update. Once Pump delivers the broadcast, its window
    // is unbound and released.
    TProviderUpdate lock(service->Provider());
    service->RemoveCurve(service->IndexOf(lift));
  }
  Pump();
  EXPECT_EQ(windows.Count(), 0) << "its curve went";

  // The curve goes while the number dialog runs the event loop: the
  // window goes with it, and the dialog's answer finds nothing to touch.
  TCurveDataViewModel& asking = windows.Show(*service, cam);
  // The curve is removed while the dialog is open. Its window goes at once, the answer 2 finds
  // nothing to change, and no provider update is left pending.
  asking.AskNumber = [&](TBtnRightDlgModel&) {
    {
      TProviderUpdate lock(service->Provider());
      service->RemoveCurve(service->IndexOf(cam));
    }
    Pump();
    return std::optional<int>(2);
  };
  asking.Execute(TCurveDataAction::AddPoints);
  EXPECT_EQ(windows.Count(), 0);
  EXPECT_FALSE(service->Provider().UpdatePending());
  TCurve& next = AddCurve("Manual", {0, 1});

  auto other = std::make_unique<TCurve>(curves);
  // A curve the service does not hold is refused, and the message shows its empty name.
  EXPECT_EQ(ErrorOf([&] { windows.Show(*service, *other); }),
            "TCurveDataWindows.Show: the curve '' is not one of the service's");
  windows.Show(*service, next);
  // Dropping the service unbinds and releases the window bound to it.
  service.reset();
  EXPECT_EQ(windows.Count(), 0) << "the service went";
  EXPECT_EQ(log, (std::vector<std::string>{"show Cam", "raise", "show Cam (2)", "unbind", "release", "unbind",
                                           "release", "show Cam", "unbind", "release", "show Cam", "unbind",
                                           "release"}));
  // The form maker is static, so it is cleared and later tests start without one.
  TCurveDataWindows::SetFormMaker(nullptr);
}

}  // namespace
