/*
 * Binds one tree control to the model through an entry binding and shows the selected entry's
 * application view in the host panel and status bar. On each selection change the old view is
 * detached and its data stored back into its entry, then the new entry's view is attached with
 * that entry's stored data. Command enabling and execution follow the selected device's status,
 * which comes from the StatusOf callback; the device name is looked up from the selected item
 * upward. LogOut keeps a model update bracket open until the logout completes.
 */
#include "app/model/TreeAppForm.h"

#include <vector>

#include "app/model/ApplicationView.h"
#include "app/model/EntryManager.h"
#include "app/model/ModelItem.h"
#include "app/model/ModelManager.h"

TTreeAppForm::TTreeAppForm(IUserNotifier& notifier, TViewParent hostPanel, TViewParent hostStatus,
                           std::function<void(bool)> setPanelVisible)
    : notifier_(notifier), hostPanel_(hostPanel), hostStatus_(hostStatus),
      setPanelVisible_(std::move(setPanelVisible)) {}

// Unbinding releases the current view while its entry still exists.
TTreeAppForm::~TTreeAppForm() { Unbind(); }

void TTreeAppForm::Bind(TModelManager& model, ITreeControl& tree) {
  // Rebinding drops the previous binding and its view first.
  Unbind();
  model_ = &model;
  tree_ = &tree;
  binding_ = std::make_unique<TEntryManager>(model, tree, notifier_);
  binding_->OnChange = [this](TEntryManager&) { SelectionChanged(); };
  // A freshly bound tree shows the top node's view at once; an empty tree selects nothing and
  // hides the panel.
  if (TTreeNode top = tree.TopNode()) tree.Select(top);
  SelectionChanged();
}

void TTreeAppForm::Unbind() {
  if (!binding_) return;
  // The view is released before the binding goes, so its data can still be stored into the entry.
  if (currentEntry_ != nullptr) ReleaseView();
  currentEntry_ = nullptr;
  binding_.reset();
}

void TTreeAppForm::SelectionChanged() {
  if (!binding_) return;
  TEntryItem* entry = binding_->SelectedEntry();
  // A repeated report of the same entry does nothing, so the view is not reattached.
  if (entry == currentEntry_) return;
  if (currentEntry_ != nullptr) ReleaseView();
  currentEntry_ = entry;
  if (currentEntry_ == nullptr) {
    setPanelVisible_(false);
  } else {
    // Reopens the view slot that the entry last remembered.
    ShowView(currentEntry_->ViewIndex());
  }
  // Fires only on an actual change, with an empty name when nothing is selected or no item answers
  // "DeviceName".
  if (OnDeviceSelected) OnDeviceSelected(SelectedDeviceName());
}

void TTreeAppForm::ShowView(int index) {
  if (currentEntry_ == nullptr) return;
  if (currentView_ != nullptr) ReleaseView();
  // The index is stored even when it is unusable, so the entry keeps the choice.
  currentEntry_->SetViewIndex(index);
  TApplicationViewFactory* factory = currentEntry_->ModelItem().ViewFactory();
  if (index < 0 || index >= currentEntry_->ViewSlotCount() || factory == nullptr) {
    setPanelVisible_(false);
    return;
  }
  setPanelVisible_(true);
  TApplicationView& view = factory->GetView();
  // The slot's stored data is taken out of the entry and handed to the view; ReleaseView puts it
  // back.
  view.SetData(currentEntry_->TakeViewData(index));
  view.Attach(*currentEntry_, hostPanel_, hostStatus_);
  currentView_ = &view;
}

void TTreeAppForm::ReleaseView() {
  if (currentView_ == nullptr) return;
  TApplicationView* view = currentView_;
  // Cleared before Detach, so any call back into ReleaseView during detaching finds nothing to
  // release.
  currentView_ = nullptr;
  view->Detach();
  std::unique_ptr<TViewData> data = view->Release();
  // The binding reports a selection moved off a removed item before it frees
  // the item's entry, so the entry is still there.
  if (currentEntry_ != nullptr) currentEntry_->StoreViewData(currentEntry_->ViewIndex(), std::move(data));
}

std::string TTreeAppForm::SelectedDeviceName() const {
  return currentEntry_ == nullptr ? std::string() : currentEntry_->ModelItem().LookupProperty("DeviceName");
}

TSelectedDeviceStatus TTreeAppForm::SelectedStatus() const {
  const std::string device = SelectedDeviceName();
  // An empty device name or no StatusOf yields a default status.
  if (device.empty() || !StatusOf) return {};
  return StatusOf(device);
}

bool TTreeAppForm::Enabled(TTreeAppAction action) const {
  const TSelectedDeviceStatus status = SelectedStatus();
  switch (action) {
    case TTreeAppAction::Logout:
      // Logout also needs a device state of 2.
      return status.connected && status.deviceState == 2;
    case TTreeAppAction::Open:
    case TTreeAppAction::SaveAs:
    case TTreeAppAction::OpenProject:
    case TTreeAppAction::Save:
      return status.connected;
    case TTreeAppAction::Start:
      return status.connected && status.canControl && !status.isRunning && status.hasModuleService;
    case TTreeAppAction::Stop:
    case TTreeAppAction::Reset:
    case TTreeAppAction::Download:
      return status.connected && status.canControl;
    default:
      // Actions not listed are always enabled.
      return true;
  }
}

bool TTreeAppForm::ViewExecutes(int32_t tag) {
  if (currentView_ == nullptr) return false;
  TViewAction action{tag, false};
  bool handled = false;
  currentView_->ExecuteAction(action, handled);
  return handled;
}

bool TTreeAppForm::ViewUpdates(int32_t tag, bool& enabled) {
  if (currentView_ == nullptr) return false;
  // The caller's value goes in and is overwritten only when the view handled the action.
  TViewAction action{tag, enabled};
  bool handled = false;
  currentView_->UpdateAction(action, handled);
  if (handled) enabled = action.Enabled;
  return handled;
}

bool TTreeAppForm::TopNodeSelected() const {
  return binding_ && binding_->SelectedEntry() != nullptr && binding_->SelectedEntry() == binding_->RootEntry();
}

void TTreeAppForm::ExpandAll() {
  if (tree_ == nullptr || !binding_) return;
  // Expanding fills a node's children from the model, so the walk goes
  // down as it expands.
  std::vector<TTreeNode> pending;
  if (TTreeNode top = tree_->TopNode()) pending.push_back(top);
  while (!pending.empty()) {
    const TTreeNode node = pending.back();
    pending.pop_back();
    tree_->Expand(node);
    // Children are pushed in reverse, so with A, B and C pushed as C, B, A, A is expanded first
    // and the walk goes depth first in tree order.
    for (int i = tree_->ChildCount(node) - 1; i >= 0; --i) pending.push_back(tree_->Child(node, i));
  }
}

// The tree's own selection: the key may come before the delayed report.
bool TTreeAppForm::SelectedEditable() const {
  const TEntryItem* entry = binding_ ? binding_->SelectedEntry() : nullptr;
  return entry != nullptr && entry->ModelItem().Editable();
}

bool TTreeAppForm::Command(TTreeAppAction action, const std::string& fileName, bool debug) {
  // Checks Enabled again, so a disabled action returns false without calling Commands.
  if (Commands == nullptr || !Enabled(action)) return false;
  const std::string device = SelectedDeviceName();
  switch (action) {
    case TTreeAppAction::Start: Commands->StartProgram(device); return true;
    case TTreeAppAction::Stop: Commands->StopProgram(device); return true;
    case TTreeAppAction::Reset: Commands->ResetDrive(device); return true;
    case TTreeAppAction::Download: Commands->Download(device, fileName, debug); return true;
    case TTreeAppAction::Open:
    case TTreeAppAction::OpenProject:
      if (!SelectedStatus().hasModuleService) return false;
      Commands->LoadConfiguration(device, fileName);
      return true;
    case TTreeAppAction::SaveAs:
    case TTreeAppAction::Save:
      if (!SelectedStatus().hasModuleService) return false;
      Commands->SaveConfiguration(device, fileName);
      return true;
    default: return false;
  }
}

void TTreeAppForm::UpdateDeviceImage() {
  const TSelectedDeviceStatus status = SelectedStatus();
  if (!status.connected || status.deviceItem == nullptr) return;
  const int32_t image = status.canControl ? kImageControllable : kImageNoControl;
  // Set only when it differs, because SetImageIndex marks the item and brings on a refresh.
  if (status.deviceItem->ImageIndex() != image) status.deviceItem->SetImageIndex(image);
}

bool TTreeAppForm::LogOut() {
  if (!Enabled(TTreeAppAction::Logout) || !LogOutDevice || model_ == nullptr) return false;
  TModelManager* model = model_;
  logoutDevice_ = SelectedDeviceName();
  // The bracket stays open until the completion callback, so no refresh runs while the logout is
  // in progress.
  model->BeginUpdate();
  // A weak pointer lets the completion tell whether the form still exists before clearing its
  // field.
  std::weak_ptr<TTreeAppForm*> window = self_;
  try {
    // The model's bracket closes even when the window has gone meanwhile.
    LogOutDevice(logoutDevice_, [model, window] {
      if (auto alive = window.lock()) (*alive)->logoutDevice_.clear();
      model->EndUpdate();
    });
  } catch (...) {
    logoutDevice_.clear();
    model->EndUpdate();
    throw;
  }
  return true;
}

void TTreeAppForm::RunScript(bool ctrl, bool shift) {
  if (shift) {
    // Shift reruns the last chosen file, and does nothing until one has been chosen.
    if (scriptFile_.empty()) return;
  } else {
    if (!AskScriptFile) return;
    const std::optional<std::string> chosen = AskScriptFile();
    // A cancelled or empty choice keeps the previous file and runs nothing.
    if (!chosen || chosen->empty()) return;
    scriptFile_ = *chosen;
  }
  if (RunScriptFile) RunScriptFile(scriptFile_, ctrl);
}

int TTreeAppForm::UnitSystemOf(TTreeAppAction action) {
  switch (action) {
    case TTreeAppAction::UnitSI: return 0;
    case TTreeAppAction::UnitMetric: return 1;
    case TTreeAppAction::UnitEnglish: return 2;
    default: return -1;
  }
}

TTreeAppAction TTreeAppForm::UnitActionOf(int system) {
  // Anything other than 1 or 2, including -1, maps to UnitSI, so the three unit actions map back
  // to themselves through UnitSystemOf.
  if (system == 1) return TTreeAppAction::UnitMetric;
  if (system == 2) return TTreeAppAction::UnitEnglish;
  return TTreeAppAction::UnitSI;
}
