#pragma once
// The module tree window apart from its widgets: the binding of the model to
// the window's tree, the view of the selected item in the right-hand pane,
// and which of the window's actions are enabled. The window in ui/ owns one
// and forwards its events; tests drive it with an in-memory tree.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/ports/TreeControlPorts.h"
#include "app/ports/ViewPorts.h"

class TApplicationView;
class TEntryItem;
class TEntryManager;
class TModelManager;
class IUserNotifier;

// The window's own actions.
enum class TTreeAppAction : uint8_t {
  Login, ManualLogin, NewDevice, NewProject, Commander, Logout, Exit, Open, SaveAs, OpenProject, Save, Start, Stop,
  Reset, Download, RunScript, UnitMetric, UnitSI, UnitEnglish, About, HomePage,
};

// The status of the selected item's device as its status service reports it;
// connected is false when the item has no device or the device no status
// service.
struct TSelectedDeviceStatus {
  bool connected = false;
  uint8_t deviceState = 0;  // the device's state; 2 is Started
  bool canControl = false;  // the drive accepts start, stop, reset and download
  bool isRunning = false;
  bool hasModuleService = false;
};

class TTreeAppForm {
 public:
  // hostPanel and hostStatus are the right-hand pane and the status bar the
  // views are shown in; the panel's visibility follows whether there is a
  // view (setPanelVisible).
  TTreeAppForm(IUserNotifier& notifier, TViewParent hostPanel, TViewParent hostStatus,
               std::function<void(bool)> setPanelVisible);
  ~TTreeAppForm();
  TTreeAppForm(const TTreeAppForm&) = delete;
  TTreeAppForm& operator=(const TTreeAppForm&) = delete;

  // The tree shows the model; the top node is selected.
  void Bind(TModelManager& model, ITreeControl& tree);
  // Before the window goes: the view goes back to its factory, the binding is freed.
  void Unbind();

  TEntryManager* Binding() const { return binding_.get(); }
  TEntryItem* CurrentEntry() const { return currentEntry_; }
  TApplicationView* CurrentView() const { return currentView_; }

  // The binding reports a changed selection (in the window, 250 ms after the
  // last change).
  void SelectionChanged();
  // Shows view slot index of the current entry; outside the item's slots the
  // pane is hidden.
  void ShowView(int index);

  // The selected item's device by name (the model item's "DeviceName"), and
  // its status; the status service plugs in here.
  std::string SelectedDeviceName() const;
  std::function<TSelectedDeviceStatus(const std::string& deviceName)> StatusOf;
  // The selection moved to another device (or to none: an empty name).
  std::function<void(const std::string& deviceName)> OnDeviceSelected;

  bool Enabled(TTreeAppAction action) const;
  // The view gets every action of the window first, by tag; true when it
  // took it.
  bool ViewExecutes(int32_t tag);
  bool ViewUpdates(int32_t tag, bool& enabled);

  // Enter or a double click on the top node logs in.
  bool TopNodeSelected() const;

 private:
  void ReleaseView();
  TSelectedDeviceStatus SelectedStatus() const;

  IUserNotifier& notifier_;
  TViewParent hostPanel_;
  TViewParent hostStatus_;
  std::function<void(bool)> setPanelVisible_;
  std::unique_ptr<TEntryManager> binding_;
  TEntryItem* currentEntry_ = nullptr;
  TApplicationView* currentView_ = nullptr;
};
