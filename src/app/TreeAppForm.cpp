/*
 * Binds a model to a tree control through an entry manager, follows the tree's selection and shows
 * the selected entry's view in the host panel. Each entry keeps its view index and view data. A
 * view is taken from the item's factory when shown, and its data goes back to the entry when it is
 * released, so switching away and back restores the view's data. Action enabling reads the
 * selected device's status through the StatusOf hook, and the window's actions reach the current
 * view by tag.
 */
#include "app/TreeAppForm.h"

#include "app/ApplicationView.h"
#include "app/EntryManager.h"
#include "app/ModelItem.h"

TTreeAppForm::TTreeAppForm(IUserNotifier& notifier, TViewParent hostPanel, TViewParent hostStatus,
                           std::function<void(bool)> setPanelVisible)
    : notifier_(notifier), hostPanel_(hostPanel), hostStatus_(hostStatus),
      setPanelVisible_(std::move(setPanelVisible)) {}

TTreeAppForm::~TTreeAppForm() { Unbind(); }

void TTreeAppForm::Bind(TModelManager& model, ITreeControl& tree) {
  // Releasing any view and the old binding first lets a second Bind start clean.
  Unbind();
  binding_ = std::make_unique<TEntryManager>(model, tree, notifier_);
  binding_->OnChange = [this](TEntryManager&) { SelectionChanged(); };
  if (TTreeNode top = tree.TopNode()) tree.Select(top);
  // Called directly so that the selection is taken up whether or not Select reported a change; a
  // repeated report is ignored because the entry then equals currentEntry_.
  SelectionChanged();
}

void TTreeAppForm::Unbind() {
  if (!binding_) return;
  if (currentEntry_ != nullptr) ReleaseView();
  currentEntry_ = nullptr;
  binding_.reset();
}

void TTreeAppForm::SelectionChanged() {
  if (!binding_) return;
  TEntryItem* entry = binding_->SelectedEntry();
  // Repeated reports for the same entry change nothing, so the shown view keeps its state.
  if (entry == currentEntry_) return;
  if (currentEntry_ != nullptr) ReleaseView();
  currentEntry_ = entry;
  if (currentEntry_ == nullptr) {
    setPanelVisible_(false);
  } else {
    ShowView(currentEntry_->ViewIndex());
  }
  // Fires on each change of entry, even when the new entry names the same device, and with an
  // empty name when nothing is selected.
  if (OnDeviceSelected) OnDeviceSelected(SelectedDeviceName());
}

void TTreeAppForm::ShowView(int index) {
  if (currentEntry_ == nullptr) return;
  if (currentView_ != nullptr) ReleaseView();
  // The index is stored even when it is out of range, so the entry remembers the slot chosen.
  currentEntry_->SetViewIndex(index);
  TApplicationViewFactory* factory = currentEntry_->ModelItem().ViewFactory();
  // Example: an item with 3 slots shows indexes 0 to 2; index 3, index -1, or an item without a
  // factory hides the panel instead.
  if (index < 0 || index >= currentEntry_->ViewSlotCount() || factory == nullptr) {
    setPanelVisible_(false);
    return;
  }
  setPanelVisible_(true);
  // Data stored for this slot by an earlier ReleaseView comes back to the view here.
  TApplicationView& view = factory->GetView();
  view.SetData(currentEntry_->TakeViewData(index));
  view.Attach(*currentEntry_, hostPanel_, hostStatus_);
  currentView_ = &view;
}

void TTreeAppForm::ReleaseView() {
  if (currentView_ == nullptr) return;
  TApplicationView* view = currentView_;
  // Cleared first so that nothing called from Detach or Release still finds this view current.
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
  // With no device or no status hook the default status applies, connected false, so every device
  // action below is disabled.
  if (device.empty() || !StatusOf) return {};
  return StatusOf(device);
}

bool TTreeAppForm::Enabled(TTreeAppAction action) const {
  const TSelectedDeviceStatus status = SelectedStatus();
  switch (action) {
    case TTreeAppAction::Logout:
      // Logout needs device state 2, which the status struct names Started.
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
      // Actions not listed, such as login, exit or the unit choices, are always enabled.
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
  TViewAction action{tag, enabled};
  bool handled = false;
  currentView_->UpdateAction(action, handled);
  // enabled changes only when the view handled the action; otherwise the caller's value stays.
  if (handled) enabled = action.Enabled;
  return handled;
}

bool TTreeAppForm::TopNodeSelected() const {
  // True only when the selected entry is the binding's root entry.
  return binding_ && binding_->SelectedEntry() != nullptr && binding_->SelectedEntry() == binding_->RootEntry();
}
