/*
 * Backs the curve data window: row 0 is the header and rows 1..n show the setpoints, with number
 * and value columns in the curve type's display unit. Edits do not change the curve at once.
 * Request records a pending action together with the setpoint count it was made for and asks the
 * service client for a turn. Serve later carries the action out under a provider update lock, and
 * only if the count is still the same. Gone and Alive follow the curve's lifetime: once the curve
 * is destroyed, the model empties its table and calls OnGone once. The weak pointer self_ lets
 * code that waited on a dialog check the model still exists.
 */
#include "curves/CurveDataViewModel.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "curves/BtnRightDlgModel.h"
#include "curves/Curve.h"
#include "curves/CurveManager.h"
#include "curves/CurveService.h"
#include "devices/ProviderUpdate.h"
#include "platform/AsciiText.h"
#include "script/NumberText.h"
#include "script/SLDictionary.h"

namespace {

// A value as the engineer types it: blanks around it allowed.
std::optional<double> ReadValue(std::string_view text) {
  // Anything but a full successful parse, after trimming, gives no value.
  const sltext::RealParse parsed = sltext::ParseReal(platform::TrimBlanks(text));
  if (parsed.status != sltext::ParseStatus::kOk) return std::nullopt;
  return parsed.value;
}

std::string NotAValue(const std::string& text) { return "'" + text + "' is not a valid floating point value"; }

}  // namespace

TCurveDataViewModel::TCurveDataViewModel(TCurveService& service, TCurve& curve, TCurveUnits units)
    : service_(service), curve_(&curve), lifetime_(curve.Lifetime()), units_(units) {
  // Refills only when the curve itself changed, not on every provider update.
  client_.OnUpdate = [this](TServiceClient&) {
    if (!Alive()) return;
    if (curve_->Changed()) Refill();
  };
  client_.OnServe = [this](TServiceClient&) { Serve(); };
  client_.Connect(service.Provider());
  Refill();
}

// Disconnects so the provider no longer calls callbacks that hold this.
TCurveDataViewModel::~TCurveDataViewModel() { client_.Disconnect(); }

TCurve* TCurveDataViewModel::Curve() const { return Gone() ? nullptr : curve_; }

void TCurveDataViewModel::Changed() {
  if (OnChanged) OnChanged();
}

void TCurveDataViewModel::Error(const std::string& text) {
  if (OnError) OnError(text);
}

// Reports a vanished curve once: the table shrinks to the header and one empty row, and OnGone is
// called. The handler is copied first so it stays valid even if it replaces OnGone.
bool TCurveDataViewModel::Alive() {
  if (!Gone()) return true;
  if (goneTold_) return false;
  goneTold_ = true;
  rowCount_ = 2;
  cellTexts_.clear();
  const auto gone = OnGone;
  if (gone) gone();
  return false;
}

std::string TCurveDataViewModel::ValueText(double base) const {
  char text[64];
  // Three decimals in display units: a displayed value of 1.23456 shows as "1.235".
  std::snprintf(text, sizeof text, "%0.3f", unit_.ToDisplay(base));
  return text;
}

void TCurveDataViewModel::Refill() {
  if (!Alive()) return;
  caption_ = curve_->Name();
  unit_ = units_.Setpoint(curve_->CurveType());
  editable_ = curve_->IsManual();
  // One row more than setpoints for the header: 5 setpoints give 6 rows. Texts kept from earlier
  // edits are dropped.
  rowCount_ = curve_->SetpointCount() + 1;
  cellTexts_.clear();
  ClampSelection();
  Changed();
}

std::string TCurveDataViewModel::Cell(int row, int column) const {
  if (row == 0) return column == 0 ? "Nbr" : "Value [" + unit_.Name() + "]";
  if (Gone() || row < 1 || row >= rowCount_ || row > curve_->SetpointCount()) return "";
  if (column == 0) return std::to_string(row);
  // A text kept by CellLeft (a rejected or pending edit) overrides the formatted setpoint.
  if (const auto text = cellTexts_.find(row); text != cellTexts_.end()) return text->second;
  return ValueText(curve_->Setpoint(row - 1));
}

void TCurveDataViewModel::ClampSelection() {
  // Keeps the selection within rows 1..last, with last at least 1. A curve that cannot be edited
  // selects only one row.
  const int last = std::max(1, rowCount_ - 1);
  firstRow_ = std::clamp(firstRow_, 1, last);
  lastRow_ = std::clamp(lastRow_, firstRow_, last);
  if (!editable_) lastRow_ = firstRow_;
}

void TCurveDataViewModel::Select(int startRow, int endRow, int column) {
  firstRow_ = std::min(startRow, endRow);
  lastRow_ = std::max(startRow, endRow);
  column_ = std::clamp(column, 0, ColumnCount() - 1);
  ClampSelection();
  Changed();
}

void TCurveDataViewModel::CellLeft(int row, const std::string& text) {
  if (!Alive() || !editable_ || row < 1 || row >= rowCount_) return;
  // The text the cell showed, left as it was, is no edit: its three
  // decimals must not round the setpoint.
  if (text == Cell(row, 1)) return;
  const int index = row - 1;
  const double setpoint = curve_->Setpoint(index);
  std::string error;
  double value = setpoint;
  // FromDisplay may refuse the value, and its message is then shown like a parse error.
  if (const std::optional<double> shown = ReadValue(text)) {
    try {
      value = unit_.FromDisplay(*shown);
    } catch (const std::exception& e) {
      error = e.what();
    }
  } else {
    error = NotAValue(text);
  }
  if (!error.empty()) {
    // After an error the cell shows the unchanged setpoint again, in display units.
    cellTexts_[row] = sltext::FormatGeneral(unit_.ToDisplay(setpoint));
    Changed();
    return Error(error);
  }
  cellTexts_.erase(row);
  // While another request waits, a changed value is dropped and the cell falls back to the
  // setpoint. Otherwise the typed text stays shown until the next refill.
  if (value != setpoint && pending_ == TCurveDataPending::None) {
    cellTexts_[row] = text;
    return Request(TCurveDataPending::SetValue, curve_->SetpointCount(), index, 1, value);
  }
  Changed();
}

int TCurveDataViewModel::PointsOffered() const {
  if (Gone()) return 0;
  // With 16 setpoints offered and 10 present, 6 can be added. The result is never below 0.
  return std::max(0, curve_->MaxSetpointsOffered() - curve_->SetpointCount());
}

bool TCurveDataViewModel::Enabled(TCurveDataAction action) const {
  if (Gone() || !editable_) return false;
  switch (action) {
    case TCurveDataAction::AddPoints:
    case TCurveDataAction::InsertPoints:
      // A curve imported beyond the most points offered has no room left.
      return curve_->MaxSetpointsOffered() - curve_->SetpointCount() >= 0;
    case TCurveDataAction::RemovePoints:
      // Removal must leave two setpoints: with 5 setpoints, selecting 3 is allowed and selecting 4
      // is not.
      return curve_->SetpointCount() - SelectedRowCount() >= 2;
    case TCurveDataAction::Import:
      return true;
  }
  return false;
}

void TCurveDataViewModel::Execute(TCurveDataAction action) {
  if (!Alive() || !Enabled(action)) return;
  switch (action) {
    case TCurveDataAction::AddPoints:
      return RequestPoints(TCurveDataPending::AddPoints, kAddQuestion);
    case TCurveDataAction::InsertPoints:
      return RequestPoints(TCurveDataPending::InsertPoints, kInsertQuestion);
    case TCurveDataAction::RemovePoints:
      if (pending_ != TCurveDataPending::None) return;
      return Request(TCurveDataPending::RemovePoints, curve_->SetpointCount(), firstRow_ - 1, SelectedRowCount());
    case TCurveDataAction::Import: {
      const auto ask = AskImportFile;
      if (!ask) return;
      const std::weak_ptr<TCurveDataViewModel*> alive = self_;
      const std::optional<std::string> path = ask(kImportTitle, kImportFilter, kImportExtension);
      // alive expires if the model was destroyed while the file dialog was up, so nothing of it is
      // touched then.
      if (alive.expired() || !path) return;
      ImportFile(*path);
      return;
    }
  }
}

void TCurveDataViewModel::RequestPoints(TCurveDataPending action, const char* question) {
  if (pending_ != TCurveDataPending::None || !AskNumber) return;
  // What the engineer answers for: a curve that changes while the dialog
  // is up drops the action in its turn.
  const int count = curve_->SetpointCount();
  const int index = firstRow_ - 1;
  // The engineer may ask for 0..PointsOffered points, offered 1 by default.
  TBtnRightDlgModel dialog(kNumberCaption, question, 0, PointsOffered(), 1);
  const auto ask = AskNumber;
  const std::weak_ptr<TCurveDataViewModel*> alive = self_;
  const std::optional<int> points = ask(dialog);
  // Everything may have changed during the dialog: the model, the curve, or a request made in the
  // meantime. Zero or no answer does nothing.
  if (alive.expired() || !points || *points <= 0 || !Alive() || pending_ != TCurveDataPending::None) return;
  // Adding puts the new points after the last setpoint, and inserting puts them before the first
  // selected row. The answer is held to the dialog's maximum.
  Request(action, count, action == TCurveDataPending::InsertPoints ? index : count,
          std::min(*points, dialog.Maximum()));
}

void TCurveDataViewModel::Request(TCurveDataPending action, int count, int index, int points, double value) {
  pending_ = action;
  pendingCount_ = count;
  pendingIndex_ = index;
  pendingPoints_ = points;
  pendingValue_ = value;
  // The action waits until the client is served, so Serve carries it out later from OnServe.
  client_.Request();
  Changed();
}

void TCurveDataViewModel::Serve() {
  const TCurveDataPending action = pending_;
  std::string error;
  // A curve that another wizard took over meanwhile is no longer edited
  // here.
  if (action != TCurveDataPending::None && !Gone() && editable_ && curve_->SetpointCount() == pendingCount_) {
    try {
      TProviderUpdate lock(service_.Provider());
      Carry(action);
    } catch (const std::exception& e) {
      error = e.what();
    }
  }
  // The pending action is cleared and the turn released whether the action ran, was dropped or
  // threw.
  pending_ = TCurveDataPending::None;
  client_.Release();
  if (!Alive()) return;
  if (!error.empty()) Error(error);
  Changed();
}

void TCurveDataViewModel::Carry(TCurveDataPending action) {
  // Works on a copy, so when SetSetpoints refuses fewer than two points the curve is left as it
  // was.
  std::vector<double> values = curve_->Setpoints();
  const auto at = values.begin() + std::clamp(pendingIndex_, 0, static_cast<int>(values.size()));
  switch (action) {
    case TCurveDataPending::AddPoints:
    case TCurveDataPending::InsertPoints:
      values.insert(at, static_cast<size_t>(pendingPoints_), 0.0);
      break;
    case TCurveDataPending::RemovePoints:
      // Removal stops at the end: with 5 setpoints, index 3 and 4 points, only 2 are erased.
      values.erase(at, at + std::min<std::ptrdiff_t>(pendingPoints_, values.end() - at));
      break;
    case TCurveDataPending::SetValue:
      // A single value goes through SetSetpoint and its index check, not through the copy.
      return curve_->SetSetpoint(pendingIndex_, pendingValue_);
    case TCurveDataPending::None:
      return;
  }
  curve_->SetSetpoints(std::move(values));
}

bool TCurveDataViewModel::ImportFile(const std::string& path) {
  if (!Alive()) return false;
  std::error_code code;
  if (!std::filesystem::is_regular_file(path, code)) {
    Error("TCurveDataViewModel.Import: '" + path + "' is no file that can be read");
    return false;
  }
  std::vector<double> values;
  {
    std::ifstream file(path, std::ios::binary);
    std::string line;
    // One value per line. A CR left by CRLF line ends is removed, and the first unreadable line
    // stops the import with its number before the curve is changed.
    for (int number = 1; std::getline(file, line); ++number) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const std::optional<double> value = ReadValue(line);
      if (!value) {
        Error(NotAValue(line) + " (line " + std::to_string(number) + " of '" + path + "')");
        return false;
      }
      values.push_back(*value);
    }
    // getline stops both at the end and on a read failure, and only reaching eof counts as a
    // complete read.
    if (file.bad() || !file.eof()) {
      Error("TCurveDataViewModel.Import: '" + path + "' could not be read to its end");
      return false;
    }
  }
  // The first line's value is not the curve's: the values follow it.
  if (values.size() > 1) {
    std::vector<double> setpoints = curve_->Setpoints();
    setpoints.insert(setpoints.end(), values.begin() + 1, values.end());
    TProviderUpdate lock(service_.Provider());
    curve_->SetSetpoints(std::move(setpoints));
  }
  // Refills even when nothing was appended, so texts kept from edits are cleared.
  Refill();
  return true;
}
