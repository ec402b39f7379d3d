#pragma once
// What the curve data window shows and does, without its window: one
// curve's setpoints as a two-column grid (row 0 the header, row i the
// setpoint i - 1 in the display unit of the curve type), and for a manual
// curve the actions that change them. Adding, inserting and removing points
// and setting a value are recorded with the setpoint count they were asked
// for and carried out in the window's turn at the curve service's provider,
// under its lock; a curve whose count changed meanwhile drops the action.
// An import reads the whole file before it changes anything.
//
// The model is a client of the provider: it fills the grid when it opens and
// on every update broadcast while the curve's changed flag is set. The curve
// is not the model's: when it goes (removed, replaced by a read) the model
// says so through OnGone and touches it no more. GUI thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "curves/CurveUnits.h"
#include "devices/ServiceProvider.h"

class TBtnRightDlgModel;
class TCurve;
class TCurveService;

enum class TCurveDataAction : uint8_t { AddPoints, InsertPoints, RemovePoints, Import };

// The change a requested turn is for (the window's pending action code).
enum class TCurveDataPending : uint8_t { None = 0, AddPoints = 1, InsertPoints = 2, RemovePoints = 3, SetValue = 4 };

class TCurveDataViewModel {
 public:
  static constexpr const char* kNumberCaption = "Input number of values";
  static constexpr const char* kAddQuestion = "How many points do you wish to add?";
  static constexpr const char* kInsertQuestion = "How many points do you wish to insert?";
  static constexpr const char* kImportTitle = "Import Curve Values";
  static constexpr const char* kImportFilter = "Curve Values (*.csv)|*.csv";
  static constexpr const char* kImportExtension = "csv";

  TCurveDataViewModel(TCurveService& service, TCurve& curve, TCurveUnits units);
  ~TCurveDataViewModel();
  TCurveDataViewModel(const TCurveDataViewModel&) = delete;
  TCurveDataViewModel& operator=(const TCurveDataViewModel&) = delete;

  // None once the curve has gone.
  TCurve* Curve() const;
  TCurveService& Service() const { return service_; }
  // The window's caption: the curve's name.
  const std::string& Caption() const { return caption_; }
  // The setpoints' display unit (empty for a curve type the installation
  // does not know); values of a unit it lacks are shown as base values.
  const std::string& UnitText() const { return unit_.Name(); }
  // Values can be edited and rows selected in ranges: a manual curve.
  bool Editable() const { return editable_; }

  // Grid rows including the header row; two without a curve.
  int RowCount() const { return rowCount_; }
  static constexpr int ColumnCount() { return 2; }
  // Row 0 is the header: "Nbr", "Value [unit]"; row i holds i and the
  // setpoint i - 1 as "%0.3f" in the display unit.
  std::string Cell(int row, int column) const;

  // The selected rows (1 .. RowCount - 1, either way round) in one
  // column; a curve that is not editable selects one cell only. Row 1,
  // column 1 until the engineer selects.
  void Select(int startRow, int endRow, int column);
  int FirstSelectedRow() const { return firstRow_; }
  int SelectedRowCount() const { return lastRow_ - firstRow_ + 1; }
  int SelectedColumn() const { return column_; }

  // The engineer left a value cell with that text: a value that is not the
  // setpoint's becomes a pending change; text that is not a number is
  // reported and the cell shows the setpoint again.
  void CellLeft(int row, const std::string& text);

  bool Enabled(TCurveDataAction action) const;
  // A disabled action does nothing, as does one that finds another pending.
  void Execute(TCurveDataAction action);
  TCurveDataPending Pending() const { return pending_; }
  // The most points the add and insert dialogs offer (never below 0).
  int PointsOffered() const;

  // Reads every line of the file as a number; only when all read are the
  // values from the second line on appended, as base values. False (and
  // the error reported) when the file cannot be read.
  bool ImportFile(const std::string& path);

  // The grid and caption from the curve.
  void Refill();

  std::function<void()> OnChanged;  // grid, caption, selection or actions changed
  // Runs the number dialog; the chosen number, or nullopt when cancelled.
  std::function<std::optional<int>(TBtnRightDlgModel& dialog)> AskNumber;
  // The file to import (title, filter, default extension); nullopt when
  // cancelled.
  std::function<std::optional<std::string>(const std::string& title, const std::string& filter,
                                           const std::string& extension)>
      AskImportFile;
  std::function<void(const std::string& text)> OnError;  // for a message box
  // The curve went: the window closes. Nothing of the model is touched
  // after the call.
  std::function<void()> OnGone;

 private:
  void Changed();
  void Error(const std::string& text);
  // False (and OnGone called) when the curve has gone.
  bool Alive();
  bool Gone() const { return lifetime_.expired(); }
  void RequestPoints(TCurveDataPending action, const char* question);
  void Request(TCurveDataPending action, int count, int index, int points, double value = 0);
  void Serve();
  void Carry(TCurveDataPending action);
  std::string ValueText(double base) const;
  void ClampSelection();

  TCurveService& service_;
  TCurve* curve_;
  std::weak_ptr<const void> lifetime_;
  TServiceClient client_;
  bool goneTold_ = false;
  TCurveUnits units_;
  TCurveUnit unit_;
  std::string caption_;
  bool editable_ = false;
  int rowCount_ = 2;
  std::map<int, std::string> cellTexts_;  // rows whose cell shows other text than the setpoint's
  int firstRow_ = 1, lastRow_ = 1, column_ = 1;

  TCurveDataPending pending_ = TCurveDataPending::None;
  int pendingCount_ = 0;  // the setpoint count when the action was asked for
  int pendingIndex_ = 0;
  int pendingPoints_ = 0;
  double pendingValue_ = 0;
  // The dialogs run the event loop: the model may go meanwhile.
  std::shared_ptr<TCurveDataViewModel*> self_ = std::make_shared<TCurveDataViewModel*>(this);
};
