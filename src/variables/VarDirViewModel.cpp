#include "variables/VarDirViewModel.h"

#include <algorithm>

#include "app/model/ModelItem.h"
#include "devices/DeviceMessages.h"
#include "variables/DirItem.h"
#include "variables/VariableService.h"

TVarDirViewModel::TVarDirViewModel(TVariableService& service) : service_(service) {
  // Values and variables change far more often than sections: only a
  // section change is worth a new list.
  client_.OnUpdate = [this](TServiceClient&) {
    if ((service_.Changes() & vcSectionChanged) != 0) Refresh();
  };
  client_.Connect(service.Provider());
  Refresh();
}

TVarDirViewModel::~TVarDirViewModel() { client_.Disconnect(); }

void TVarDirViewModel::Changed() {
  if (OnChanged) OnChanged();
}

void TVarDirViewModel::Select(int row) {
  const int wanted = row >= 0 && row < static_cast<int>(rows_.size()) ? row : -1;
  if (wanted == selected_) return;
  selected_ = wanted;
  Changed();
}

void TVarDirViewModel::Refresh() {
  const std::string selectedName = selected_ >= 0 ? rows_[static_cast<size_t>(selected_)].Name : std::string();
  rows_.clear();
  int wanted = -1, kept = -1;
  for (int i = 0; i < service_.DirCount(); ++i) {
    const TDirItem& dir = service_.GetDirItem(i);
    if (dir.Has(dirflags::kDeleted)) continue;
    TVarDirRow row;
    row.Name = dir.Name();
    row.Image = dir.Item != nullptr ? dir.Item->ImageIndex() : -1;
    if (dir.Has(dirflags::kNotSaved)) row.Attributes += "S";
    if (dir.Has(dirflags::kFromParameters)) row.Attributes += "P";
    row.Saved = !dir.Has(dirflags::kNotSaved);
    const int at = static_cast<int>(rows_.size());
    if (wanted < 0 && !selectName_.empty() && row.Name == selectName_) wanted = at;
    if (kept < 0 && selected_ >= 0 && row.Name == selectedName) kept = at;
    rows_.push_back(std::move(row));
  }
  // A new section is selected by the refresh that brings it; a deleted one
  // leaves the selection on the row that took its place.
  if (wanted >= 0) selectName_.clear();
  const int last = static_cast<int>(rows_.size()) - 1;
  selected_ = wanted >= 0 ? wanted : kept >= 0 ? kept : std::min(selected_, last);
  Changed();
}

bool TVarDirViewModel::Enabled(TVarDirAction action) const {
  const bool row = selected_ >= 0 && selected_ < static_cast<int>(rows_.size());
  switch (action) {
    case TVarDirAction::Add:
      return service_.State() == ssStarted;
    case TVarDirAction::Delete:
      return row && rows_[static_cast<size_t>(selected_)].Saved;
    case TVarDirAction::Select:
      return row;
  }
  return false;
}

void TVarDirViewModel::Execute(TVarDirAction action) {
  if (!Enabled(action)) return;
  if (action == TVarDirAction::Add) {
    // The dialog runs the event loop: a logout meanwhile takes the view,
    // and this model, away.
    const std::weak_ptr<TVarDirViewModel*> alive = self_;
    const auto ask = AskName;
    const std::optional<std::string> name = ask ? ask(kAddTitle, "Section name:") : std::nullopt;
    if (alive.expired() || !name || name->empty()) return;
    selectName_ = *name;
    Post(TVariableService::jtCreateDir, *name);
    return;
  }
  const std::string name = rows_[static_cast<size_t>(selected_)].Name;
  if (action == TVarDirAction::Delete) return Post(TVariableService::jtDeleteDir, name);
  const TDirItem* dir = service_.FindDir(name);
  if (dir == nullptr || dir->Item == nullptr || !OnOpen) return;
  // The tree's selection may take this view away before OnOpen returns.
  const auto open = OnOpen;
  open(*dir->Item);
}

void TVarDirViewModel::Post(int32_t code, const std::string& name) {
  auto* job = new TServiceJob(code, name);
  job->OnError = [self = std::weak_ptr<TVarDirViewModel*>(self_)](const std::string& text) {
    const auto model = self.lock();
    if (!model || !(*model)->OnError) return devices::ShowMessage(text);
    (*model)->selectName_.clear();
    (*model)->OnError(text);
  };
  job->Post(service_.Provider());
}
