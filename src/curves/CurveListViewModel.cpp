/*
 * Presents a curve service's curves as rows and runs the list's actions on them. Read, write and
 * open act at once. Create, edit, join and delete are recorded along with the selected curves and
 * are carried out in Serve when the provider grants the client's request; their changes to the
 * service happen under the provider's update lock. The selection is kept both as row numbers and
 * as curve pointers, so a Refresh from the update broadcast restores it by identity. Each target
 * also keeps its curve's lifetime token, and self_ is checked after every dialog, because dialogs
 * run the event loop.
 */
#include "curves/CurveListViewModel.h"

#include <algorithm>
#include <exception>

#include "curves/Curve.h"
#include "curves/CurveJoin.h"
#include "curves/CurveService.h"
#include "curves/CurveWizardForm.h"
#include "devices/Device.h"
#include "devices/ProviderUpdate.h"
#include "devices/modules/StatusService.h"
#include "script/NumberText.h"
#include "script/SLDictionary.h"

TCurveListViewModel::TCurveListViewModel(TCurveService& service, TCurveUnits units)
    : service_(service), units_(std::move(units)) {
  client_.OnUpdate = [this](TServiceClient&) { Refresh(); };
  client_.OnServe = [this](TServiceClient&) { Serve(); };
  client_.Connect(service.Provider());
  // status_ stays null when the device has no status service or the service is not a
  // TStatusService; Read and Write are then never enabled.
  if (service.Device().HasService(TStatusService::kServiceName))
    status_ = dynamic_cast<TStatusService*>(&service.Device().GetService(TStatusService::kServiceName));
  if (status_ != nullptr) {
    // The drive's status word enables reading and writing.
    statusClient_.OnUpdate = [this](TServiceClient&) { Changed(); };
    statusClient_.Connect(status_->Provider());
  }
  Refresh();
}

TCurveListViewModel::~TCurveListViewModel() {
  statusClient_.Disconnect();
  client_.Disconnect();
}

void TCurveListViewModel::Changed() {
  if (OnChanged) OnChanged();
}

void TCurveListViewModel::Error(const std::string& text) {
  if (OnError) OnError(text);
}

void TCurveListViewModel::SetSelection(std::vector<int> rows) {
  // Rows outside 0..count-1 are dropped, then the rest are sorted and deduplicated; with 4 rows,
  // {3, -1, 1, 3} becomes {1, 3}. An unchanged selection returns without calling OnChanged.
  const int count = static_cast<int>(rows_.size());
  rows.erase(std::remove_if(rows.begin(), rows.end(), [count](int row) { return row < 0 || row >= count; }),
             rows.end());
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  if (rows == selected_) return;
  selected_ = std::move(rows);
  selectedCurves_.clear();
  // The curves are captured through the current rows so that a later Refresh can find them again
  // if their rows move.
  for (int row : selected_) selectedCurves_.push_back(rowCurves_[static_cast<size_t>(row)]);
  Changed();
}

void TCurveListViewModel::Refresh() {
  const TCurveUnit ms = units_.Milliseconds();
  rows_.clear();
  rowCurves_.clear();
  // The row numbers are cleared but selectedCurves_ is kept, so each selected curve still in the
  // service is selected again at its new row; a selected curve at row 2 that moves to row 0 after
  // a removal stays selected.
  selected_.clear();
  for (int i = 0; i < service_.CurveCount(); ++i) {
    const TCurve& curve = *service_.Curve(i);
    TCurveListRow row;
    row.Image = curve.Modified() ? TEloDataObject::kImageModified : TEloDataObject::kImageUnmodified;
    row.Name = curve.Name();
    row.Nr = std::to_string(i + 1);
    row.Type = "Curve, " + units_.Caption(curve.CurveType());
    if (const std::string wizard = curve.WizardType(); !wizard.empty()) row.Type += " " + wizard;
    row.Parameter = sltext::FormatGeneral(ms.ToDisplay(curve.Time())) + " ms, " +
                    std::to_string(curve.SetpointCount()) + " Samples";
    rows_.push_back(std::move(row));
    rowCurves_.push_back(&curve);
    if (std::find(selectedCurves_.begin(), selectedCurves_.end(), &curve) != selectedCurves_.end())
      selected_.push_back(i);
  }
  // Rebuilt from the rows found again, which drops any selected curve no longer in the service.
  selectedCurves_.clear();
  for (int row : selected_) selectedCurves_.push_back(rowCurves_[static_cast<size_t>(row)]);
  Changed();
}

std::vector<TCurve*> TCurveListViewModel::SelectedCurves() const {
  // By identity: the rows may lag behind the service until its broadcast.
  std::vector<TCurve*> curves;
  for (int i = 0; i < service_.CurveCount(); ++i)
    if (std::find(selectedCurves_.begin(), selectedCurves_.end(), service_.Curve(i)) != selectedCurves_.end())
      curves.push_back(service_.Curve(i));
  return curves;
}

bool TCurveListViewModel::Enabled(TCurveListAction action) const {
  const size_t selected = SelectedCurves().size();
  switch (action) {
    case TCurveListAction::NewCurve:
      return service_.State() == ssStarted;
    case TCurveListAction::EditProperties:
      // Both counts must be one: a selected row whose curve has left the service disables editing.
      return selected_.size() == 1 && selected == 1;
    case TCurveListAction::JoinCurves:
      return selected_.size() >= 2 && selected == selected_.size();
    case TCurveListAction::Delete:
      return !selected_.empty();
    case TCurveListAction::Read:
    case TCurveListAction::Write:
      return client_.IsConnected() && status_ != nullptr && status_->CanControl() && service_.IsIdle();
    case TCurveListAction::Select:
      return true;
    case TCurveListAction::NewInputTable:
    case TCurveListAction::NewStateTable:
      return false;
  }
  return false;
}

void TCurveListViewModel::Execute(TCurveListAction action, bool ctrl) {
  if (!Enabled(action)) return;
  switch (action) {
    case TCurveListAction::Read:
      service_.Read(ctrl);
      return Changed();
    case TCurveListAction::Write:
      service_.Write(ctrl);
      return Changed();
    case TCurveListAction::Select: {
      const std::vector<TCurve*> curves = SelectedCurves();
      if (curves.empty() || curves.front()->ModelItem() == nullptr || !OnOpen) return;
      // The tree's selection may take this view away before OnOpen returns.
      const auto open = OnOpen;
      open(*curves.front()->ModelItem());
      return;
    }
    default:
      break;
  }
  if (pending_ != paNone) return;
  targets_ = SelectedCurves();
  targetsAlive_.clear();
  for (const TCurve* curve : targets_) targetsAlive_.push_back(curve->Lifetime());
  // Only Delete reaches the last branch, because Read, Write and Select returned above and the
  // table actions are never enabled.
  pending_ = action == TCurveListAction::NewCurve         ? paCreate
             : action == TCurveListAction::EditProperties ? paEdit
             : action == TCurveListAction::JoinCurves     ? paJoin
                                                          : paDelete;
  // The action runs later, in Serve, when the provider gives this client its turn.
  client_.Request();
  Changed();
}

void TCurveListViewModel::Serve() {
  // The provider serves every scheduler turn, and the dialogs run those
  // turns: one action per turn.
  if (serving_) return;
  if (pending_ == paNone) return client_.Release();
  serving_ = true;
  // Taken before the action, whose dialogs may destroy this model; once it expires, no member may
  // be touched.
  const std::weak_ptr<TCurveListViewModel*> alive = self_;
  // A curve removed since the request is left out.
  DropGoneTargets();
  try {
    switch (pending_) {
      case paCreate:
        Create();
        break;
      case paEdit:
        Edit();
        break;
      case paJoin:
        Join();
        break;
      case paDelete:
        Delete();
        break;
      default:
        break;
    }
  } catch (const std::exception& e) {
    if (!alive.expired()) Error(e.what());
  }
  if (alive.expired()) return;
  serving_ = false;
  // Cleared whether the action succeeded, threw or was cancelled, so that a new action can be
  // requested.
  pending_ = paNone;
  targets_.clear();
  targetsAlive_.clear();
  client_.Release();
  Changed();
}

size_t TCurveListViewModel::DropGoneTargets() {
  size_t dropped = 0;
  // Walks backwards so that erasing at i leaves the indices still to visit unchanged; both vectors
  // are erased together and stay aligned.
  for (size_t i = targets_.size(); i-- > 0;) {
    if (!targetsAlive_[i].expired()) continue;
    targets_.erase(targets_.begin() + static_cast<std::ptrdiff_t>(i));
    targetsAlive_.erase(targetsAlive_.begin() + static_cast<std::ptrdiff_t>(i));
    ++dropped;
  }
  return dropped;
}

void TCurveListViewModel::Create() {
  TCurveWizardForm form(service_, units_);
  RunWizard(form);
}

void TCurveListViewModel::Edit() {
  if (targets_.size() != 1) return;
  TCurveWizardForm form(service_, units_, *targets_.front());
  RunWizard(form);
}

void TCurveListViewModel::RunWizard(TCurveWizardForm& form) {
  const std::weak_ptr<TCurveListViewModel*> alive = self_;
  // A local copy, because the wizard's event loop may destroy this model and its ShowWizard while
  // the call runs.
  const auto show = ShowWizard;
  if (!show || !show(form) || alive.expired()) return;
  TProviderUpdate lock(service_.Provider());
  if (const std::string refused = form.Finish(); !refused.empty()) Error(refused);
}

void TCurveListViewModel::Join() {
  if (targets_.size() < 2) return;
  const TCurveJoin join(std::vector<const TCurve*>(targets_.begin(), targets_.end()));
  const std::weak_ptr<TCurveListViewModel*> alive = self_;
  // Counted before the dialogs run: the joined curve is inserted at this index, clamped to the
  // current count. After joining 3 curves it goes in at 3, or at 2 if only 2 curves remain.
  const size_t joined = targets_.size();
  for (const std::string& question : join.Questions()) {
    const auto ask = AskYesNo;
    // A missing AskYesNo counts as no.
    const bool yes = ask && ask(question);
    if (alive.expired() || !yes) return;
  }
  const auto number = AskNumber;
  const std::optional<int> length =
      number ? number(TCurveJoin::kLengthTitle, join.LengthQuestion(), join.MinLength(), TCurveJoin::kMaxSetpoints,
                      join.Proposal())
             : std::nullopt;
  if (alive.expired() || !length) return;
  // The dialogs ran the event loop: the curves must still be there.
  if (DropGoneTargets() > 0) return Error("A curve of the join was removed meanwhile: nothing was joined.");
  std::unique_ptr<TCurve> curve = join.Join(service_.Manager(), *length);
  TProviderUpdate lock(service_.Provider());
  service_.InsertCurve(std::min(static_cast<int>(joined), service_.CurveCount()), std::move(curve));
}

void TCurveListViewModel::Delete() {
  TProviderUpdate lock(service_.Provider());
  for (TCurve* curve : targets_)
    if (const int index = service_.IndexOf(*curve); index >= 0) service_.RemoveCurve(index);
  targetsAlive_.clear();
}
