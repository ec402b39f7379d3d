#pragma once
// The module tree window apart from its widgets: the binding of the model to
// the window's tree, the view of the selected item in the right-hand pane,
// and which of the window's actions are enabled. The window in ui/ owns one
// and forwards its events; tests drive it with an in-memory tree.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/ports/DeviceCommandPorts.h"
#include "app/ports/TreeControlPorts.h"
#include "app/ports/ViewPorts.h"

class TApplicationView;
class TEntryItem;
class TEntryManager;
class TModelItem;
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
  TModelItem* deviceItem = nullptr;  // the device's node in the model, for its picture
};

class TTreeAppForm {
 public:
  // The device's picture while connected: the drive accepts control, or not.
  static constexpr int32_t kImageControllable = 87;
  static constexpr int32_t kImageNoControl = 88;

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
  TSelectedDeviceStatus SelectedStatus() const;
  // The view gets every action of the window first, by tag; true when it
  // took it.
  bool ViewExecutes(int32_t tag);
  bool ViewUpdates(int32_t tag, bool& enabled);

  // Enter or a double click on the top node logs in.
  bool TopNodeSelected() const;
  // On show: the top node with all its descendants.
  void ExpandAll();
  // F2 edits the selected node only when its item allows it.
  bool SelectedEditable() const;

  // Start, Stop, Reset, Download (fileName, debug), Open and Save (the
  // configuration fileName) go to Commands for the selected device, only
  // while the action is enabled; false when nothing was sent.
  IDeviceCommands* Commands = nullptr;
  bool Command(TTreeAppAction action, const std::string& fileName = "", bool debug = false);
  // Run with the Start update: while connected, the device's picture shows
  // whether the drive accepts control.
  void UpdateDeviceImage();

  // Logs the selected device out through LogOutDevice (the device manager's
  // LogOut); the model stays in one update bracket until the device is gone,
  // so the tree changes once. False when logout is not enabled.
  std::function<void(const std::string& deviceName, std::function<void()> onRemoved)> LogOutDevice;
  bool LogOut();
  const std::string& LoggingOut() const { return logoutDevice_; }

  // Shift reruns the last script without asking (nothing before the first);
  // otherwise AskScriptFile asks for one (nullopt: cancelled). ctrl runs it
  // in the debugger. RunScriptFile starts it.
  std::function<std::optional<std::string>()> AskScriptFile;
  std::function<void(const std::string& fileName, bool debug)> RunScriptFile;
  void RunScript(bool ctrl, bool shift);
  const std::string& ScriptFile() const { return scriptFile_; }

  // The unit system items: "M&etric" 1, "SI" 0, "English" 2; -1 for any
  // other action, and UnitActionOf gives the item for a system (SI for one
  // without an item).
  static int UnitSystemOf(TTreeAppAction action);
  static TTreeAppAction UnitActionOf(int system);

 private:
  void ReleaseView();

  IUserNotifier& notifier_;
  TViewParent hostPanel_;
  TViewParent hostStatus_;
  std::function<void(bool)> setPanelVisible_;
  TModelManager* model_ = nullptr;
  ITreeControl* tree_ = nullptr;
  std::unique_ptr<TEntryManager> binding_;
  TEntryItem* currentEntry_ = nullptr;
  TApplicationView* currentView_ = nullptr;
  std::string logoutDevice_;
  std::string scriptFile_;
  // A logout outlives the window that started it: its end must not reach a
  // freed window.
  std::shared_ptr<TTreeAppForm*> self_ = std::make_shared<TTreeAppForm*>(this);
};
