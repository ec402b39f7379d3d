/*
 * Keeps a list of recording-setting rows and a selection in step with an oscilloscope service, and
 * runs add, remove and rename as deferred turns at the service's provider. Execute records the
 * pending action and the names it targets, then asks the client for a turn; the client's OnServe
 * calls Serve, which runs Add, Remove or Rename and then clears the action and releases the turn.
 * Broadcasts whose change flags report added, removed or changed settings rebuild the rows through
 * Refresh, which carries the selection across by setting name. Because AskName may run the event
 * loop, Serve, Add and Rename check a weak pointer to self_ to see whether the model was destroyed
 * meanwhile.
 */
#include "scope/OsciItemsViewModel.h"

#include <algorithm>
#include <exception>

#include "devices/ProviderUpdate.h"
#include "scope/OsciClient.h"
#include "scope/OsciService.h"

TOsciItemsViewModel::TOsciItemsViewModel(TOsciService& service) : service_(service) {
  // Only these three change flags rebuild the rows; other broadcasts leave them as they are.
  client_.OnUpdate = [this](TServiceClient&) {
    if ((service_.Changes() & (TOsciService::ocAdded | TOsciService::ocRemoved | TOsciService::ocChanged)) != 0)
      Refresh();
  };
  client_.OnServe = [this](TServiceClient&) { Serve(); };
  client_.Connect(service.Provider());
  Refresh();
}

// The OnUpdate and OnServe lambdas capture this, so the client is disconnected before the model
// goes.
TOsciItemsViewModel::~TOsciItemsViewModel() { client_.Disconnect(); }

void TOsciItemsViewModel::Changed() {
  if (OnChanged) OnChanged();
}

void TOsciItemsViewModel::Error(const std::string& text) {
  if (OnError) OnError(text);
}

// The focused row counts only while it is selected: with {1,3} selected, focus 3 gives 3, focus 5
// gives 1, and an empty selection gives -1.
int TOsciItemsViewModel::Current() const {
  if (std::find(selected_.begin(), selected_.end(), focused_) != selected_.end()) return focused_;
  return selected_.empty() ? -1 : selected_.front();
}

// Out-of-range rows are dropped and the rest sorted and deduplicated, so {4,-1,2,2} with three
// rows becomes {2}; focused is stored unchecked, and OnChanged fires only when selection or focus
// differ.
void TOsciItemsViewModel::SetSelection(std::vector<int> rows, int focused) {
  const int count = static_cast<int>(rows_.size());
  rows.erase(std::remove_if(rows.begin(), rows.end(), [count](int row) { return row < 0 || row >= count; }),
             rows.end());
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  if (rows == selected_ && focused == focused_) return;
  selected_ = std::move(rows);
  focused_ = focused;
  Changed();
}

// Selected and focused names and the first selected row are taken before the rebuild, because row
// indexes shift when settings come or go.
void TOsciItemsViewModel::Refresh() {
  std::vector<std::string> kept;
  for (int row : selected_) kept.push_back(rows_[static_cast<size_t>(row)].Name);
  const std::string focusedName = focused_ >= 0 && focused_ < static_cast<int>(rows_.size())
                                      ? rows_[static_cast<size_t>(focused_)].Name
                                      : std::string();
  const int firstSelected = selected_.empty() ? -1 : selected_.front();
  rows_.clear();
  for (int i = 0; i < service_.SettingCount(); ++i)
    rows_.push_back({service_.Setting(i).Name, TOsciService::kImageIndex});
  selected_.clear();
  focused_ = -1;
  const int count = static_cast<int>(rows_.size());
  // A pending name from Add or Rename wins over the old selection and is cleared, so later
  // refreshes keep what the user selects.
  if (!selectName_.empty() && service_.IndexOfSetting(selectName_) >= 0) {
    // A new or renamed setting is selected by the refresh that brings it.
    focused_ = service_.IndexOfSetting(selectName_);
    selected_.push_back(focused_);
    selectName_.clear();
  } else {
    for (const std::string& name : kept)
      if (const int at = service_.IndexOfSetting(name); at >= 0) selected_.push_back(at);
    std::sort(selected_.begin(), selected_.end());
    // When every selected setting vanished, the old first position is kept, clamped to the last
    // row: rows 3 and 4 of five removed leaves three rows, so row 2 is selected.
    if (selected_.empty() && firstSelected >= 0 && count > 0) selected_.push_back(std::min(firstSelected, count - 1));
    // Focus follows its setting's name and is negative when that name is gone.
    if (!focusedName.empty()) focused_ = service_.IndexOfSetting(focusedName);
  }
  Changed();
}

TModelItem* TOsciItemsViewModel::SelectedItem() const {
  // By name: the rows may lag behind the service until its broadcast.
  const int row = Current();
  const int index = row >= 0 ? service_.IndexOfSetting(rows_[static_cast<size_t>(row)].Name) : -1;
  return index >= 0 ? service_.SettingItem(index) : nullptr;
}

// Add needs a started service, Remove and Rename need a selection, and none of the three is
// allowed while a turn is pending; Select needs only a setting behind the current row.
bool TOsciItemsViewModel::Enabled(TOsciItemsAction action) const {
  switch (action) {
    case TOsciItemsAction::Add:
      return service_.State() == ssStarted && !Busy();
    case TOsciItemsAction::Remove:
      return !selected_.empty() && !Busy();
    case TOsciItemsAction::Rename:
      return Current() >= 0 && !Busy();
    case TOsciItemsAction::Select:
      return SelectedItem() != nullptr;
  }
  return false;
}

void TOsciItemsViewModel::Execute(TOsciItemsAction action) {
  if (!Enabled(action)) return;
  if (action == TOsciItemsAction::Select) {
    // Enabled(Select) has just checked that this is not null.
    TModelItem* item = SelectedItem();
    if (!OnOpen) return;
    // The tree's selection may take this view away before OnOpen returns.
    const auto open = OnOpen;
    open(*item);
    return;
  }
  // Targets are kept as names rather than rows, because the rows may be rebuilt before the turn is
  // served.
  targets_.clear();
  if (action == TOsciItemsAction::Remove)
    for (int row : selected_) targets_.push_back(rows_[static_cast<size_t>(row)].Name);
  if (action == TOsciItemsAction::Rename) targets_.push_back(rows_[static_cast<size_t>(Current())].Name);
  pending_ = action;
  // Busy() stays true from here until Serve ends the turn, which disables Add, Remove and Rename
  // meanwhile.
  client_.Request();
  Changed();
}

void TOsciItemsViewModel::Serve() {
  // The provider serves every scheduler turn, and the name dialog runs
  // those turns: one action per turn.
  if (serving_ || !pending_) return;
  serving_ = true;
  // self_ dies with the model, so alive expires if an action's dialog lets the model be destroyed.
  const std::weak_ptr<TOsciItemsViewModel*> alive = self_;
  try {
    switch (*pending_) {
      case TOsciItemsAction::Add:
        Add();
        break;
      case TOsciItemsAction::Remove:
        Remove();
        break;
      case TOsciItemsAction::Rename:
        Rename();
        break;
      case TOsciItemsAction::Select:
        break;
    }
  } catch (const std::exception& e) {
    if (!alive.expired()) Error(e.what());
  }
  // With the model gone no member may be touched, so the cleanup is skipped.
  if (alive.expired()) return;
  serving_ = false;
  pending_.reset();
  targets_.clear();
  client_.Release();
  Changed();
}

void TOsciItemsViewModel::Add() {
  const std::weak_ptr<TOsciItemsViewModel*> alive = self_;
  // The count is taken before asking because the dialog's event loop may let settings change; a
  // differing count afterwards aborts the add.
  const int before = service_.SettingCount();
  // The copy of AskName is what gets called, so the callback object outlives the model if the
  // dialog destroys it.
  const auto ask = AskName;
  const std::optional<std::string> name = ask ? ask(kNameTitle, kDefaultName) : std::nullopt;
  if (alive.expired() || !name) return;
  if (service_.SettingCount() != before)
    return Error("The recording settings changed while the name was asked: nothing was added.");
  TProviderUpdate lock(service_.Provider());
  // The name AddSetting returns is the one the next Refresh selects.
  selectName_ = service_.AddSetting(*name, nullptr).Name;
}

void TOsciItemsViewModel::Remove() {
  // Every target is checked before anything is removed, so one busy setting removes none.
  for (const std::string& name : targets_) {
    const int index = service_.IndexOfSetting(name);
    if (index >= 0 && service_.Setting(index).Busy())
      return Error("The recording setting '" + name + "' is recording: stop it before removing it.");
  }
  TProviderUpdate lock(service_.Provider());
  for (const std::string& name : targets_)
    if (const int index = service_.IndexOfSetting(name); index >= 0) service_.RemoveSetting(index);
}

void TOsciItemsViewModel::Rename() {
  const std::weak_ptr<TOsciItemsViewModel*> alive = self_;
  const std::string old = targets_.front();
  const auto ask = AskName;
  const std::optional<std::string> name = ask ? ask(kNameTitle, old) : std::nullopt;
  // A cancelled dialog, an unchanged name or a destroyed model ends the turn without an error.
  if (alive.expired() || !name || *name == old) return;
  if (name->empty()) return Error("A recording setting needs a name.");
  if (service_.IndexOfSetting(*name) >= 0) return Error("A recording setting named '" + *name + "' already exists.");
  // The old setting is found by name only now, as it may have moved or vanished while the dialog
  // ran.
  const int index = service_.IndexOfSetting(old);
  if (index < 0) return Error("The recording setting '" + old + "' no longer exists.");
  TProviderUpdate lock(service_.Provider());
  service_.RenameSetting(*name, index);
  selectName_ = *name;
}
