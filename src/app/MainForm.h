#pragma once
// The program's main form: the never-shown owner of the process-wide
// managers, the list of open application windows and the main task, the state
// machine that picks the start mode, logs in devices and ends the program when
// its last window has closed (headless: when the start scripts are done).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/install/Subsystem.h"
#include "app/log/DebugManager.h"
#include "app/log/LogWindowManager.h"
#include "app/model/DeviceLoginModel.h"
#include "app/model/MenuList.h"
#include "app/model/TaskQueue.h"
#include "app/ports/DevicePorts.h"
#include "app/ports/UiPorts.h"
#include "app/registry/CommandLine.h"
#include "app/registry/ObjectRegistry.h"
#include "app/registry/ProgramRegistry.h"
#include "devices/DeviceManager.h"
#include "runtime/MxScheduler.h"
#include "runtime/MxTaskControl.h"
#include "script/StorageManager.h"
#include "script/host/ScriptTaskManager.h"
#include "talk/CommDriver.h"
#include "talk/TalkClient.h"
#include "talk/TalkServer.h"
#include "units/UnitManager.h"

class TConfigurationSubsystem;

enum TMainState : uint8_t {
  msStart = 0,
  msIdle = 1,
  msServer = 2,
  msDialogLogin = 3,
  msAutoLogin = 4,
  msWaitDevice = 5,
  msModuleLogin = 7,
};

struct TMainFormPorts {
  IMainLoopHost& loop;
  IUserNotifier& notifier;
  IAppShell& shell;
  ILogWindowFactory& logWindows;
  IClipboard* clipboard = nullptr;  // the system's; without one an in-process clipboard
};

// Starts script files as script tasks; the script task manager provides it.
// onEnd (may be empty) hears whether the script failed or was aborted.
struct TScriptStarter {
  using TOnEnd = std::function<void(bool failed)>;
  std::function<void(const std::string& fileName, bool debug, TOnEnd onEnd)> run;
  std::function<int()> runningCount;
};

class TMainForm {
 public:
  static constexpr const char* kDefaultCaption = "Trivek Dravoneth - V 3.0";
  static constexpr const char* kToolCaptions[] = {
      "&Debug Window", "&Test Window",  "&Loader Demo",         "&Info Window",
      "&Unit Window",  "&Comm Window", "&Script task manager"};

  // args: the command line without argv[0]; executablePath: the program file.
  TMainForm(TMainFormPorts ports, std::vector<std::string> args, std::string executablePath);
  ~TMainForm();
  TMainForm(const TMainForm&) = delete;
  TMainForm& operator=(const TMainForm&) = delete;

  // Creates the managers in their order and starts the main task. Raises on
  // a start-up failure; the caller then ends the program with status 1.
  void FormCreate();
  // Saves the view configuration when language or unit system changed.
  void FormClose();
  void FormDestroy();
  // FormClose, then the main loop ends with status 0. Idempotent.
  void CloseMainForm();

  void RegisterWindow(IAppWindow& window);
  void UnregisterWindow(IAppWindow& window);
  void DeferAction(std::function<void()> call);
  void RunScript(const std::string& fileName, bool debug);
  void SetScriptStarter(TScriptStarter starter) { scripts_ = std::move(starter); }
  // The script task manager's callback: a script task started or ended.
  void ScriptsChanged();

  // Device login. The device manager and the login dialog are connected by
  // start-up once they exist; until then no login can be requested.
  void SetDeviceManager(IDeviceManager* devices) { devices_ = devices; }
  void SetLoginDialog(ILoginDialog* dialog) { loginDialog_ = dialog; }
  // From the module tree window's login actions; only while idle.
  void RequestLogin();
  // From the module configurator window; only while idle.
  void RequestModuleDevice(const std::string& port, const std::string& profile);
  IDevice* CurrentDevice() const { return currentDevice_; }
  // What the login dialog offers; filled from "Login" when the main task starts.
  TDeviceLoginModel& LoginModel() { return loginModel_; }
  static constexpr const char* kDeveloperWord = "drivedev";

  // "BOX" and the first free number from count + 1 on.
  static std::string ChooseDeviceName(const std::vector<std::string>& existingNames);

  // The managers the subsystems installed; each raises while it is missing.
  TMxScheduler& MainScheduler() const;
  TDeviceManager& DeviceManager() const;
  TTalkClient& TalkClient() const;
  TObjectRegistryManager& ObjectRegistry() { return *registry_; }
  TDebugManager& DebugManager() { return *debugManager_; }
  TLogWindowManager& LogWindowManager() const;
  TCommPortManager& CommPortManager() const;
  TStorageManager& StorageManager() const;
  TScriptTaskManager& ScriptTaskManager() const;
  TProgramRegistry& ProgramRegistry() const;
  TProgramRegistry& ViewConfigRegistry() const;
  // Every installed manager by its class, for what has no accessor here.
  const TProgramServices& Services() const { return program_.services; }
  // The subsystems' names in start-up order.
  std::vector<std::string> SubsystemNames() const { return subsystems_.Names(); }
  // The registry's "ViewInfo" and "AUTOLOGIN" and the view configuration's
  // "ViewConfig" directories; owned by their registries.
  TSLDictionary* ViewInfo() const;
  TSLDictionary* AutoLoginInfo() const;
  TSLDictionary* ViewConfig() const;
  // The view configuration records both at close: the unit system the
  // unit manager has then, and the language the language selection set.
  TUnitManager& UnitManager() const;
  const std::string& Language() const { return language_; }
  void SetLanguage(std::string language) { language_ = std::move(language); }
  // Shutdown: the worker threads end before the objects their callbacks reach.
  void StopWorkerThreads() { subsystems_.StopThreads(); }
  const TCommandLine& CommandLine() const { return commandLine_; }
  TStartMode StartMode() const { return startMode_; }
  uint8_t MainState() const { return mainState_; }
  const std::string& ProgramDir() const { return program_.programDir; }
  const std::string& StartDir() const { return startDir_; }
  uint32_t BaudRate() const { return program_.baudRate; }
  uint16_t TalkServerDomain() const { return program_.talkServerDomain; }
  uint16_t TalkServerNode() const { return program_.talkServerNode; }
  TTalkServer& TalkServer() const;
  int StartScriptCount() const { return startScriptCount_; }
  // Without windows the exit status says how the start scripts ended: 2
  // once one failed, was aborted, could not start or was not found.
  bool StartScriptFailed() const { return startScriptFailed_; }
  int ExitStatus() const { return commandLine_.Has("NoForm") && startScriptFailed_ ? 2 : 0; }
  const std::vector<std::pair<std::string, IAppWindow*>>& WindowList() const { return windowList_; }
  // The open windows (sorted, numbered) and the tool windows, for the
  // active module tree window's "&Window" and "&View" menus.
  TMenuList& WindowMenu() { return windowMenu_; }
  TMenuList& ToolMenu() { return toolMenu_; }
  bool Closing() const { return closing_; }

 private:
  // An installed manager; "TMainForm: no <what>" while it is missing.
  template <class T>
  T& Manager(const char* what) const {
    return program_.services.Need<T>("TMainForm", what);
  }
  // ProgramSubsystems.cpp: the subsystems and the form's own steps, in
  // start-up order.
  void ListSubsystems();
  void CreateDebugLog();
  void ReadCommandLine();
  void CreateMenusAndActions();
  void SelectLanguageAndUnitSystem();
  void StartMainTask();

  void MainStep(TMxTask& task);
  void StartStep();
  void FillLoginDialog();
  void LoginStep();
  void StartDevice(IDevice& device);
  void WaitDeviceStep(TMxTask& task);
  void DeviceEvent(IDevice& device);
  std::string NextDeviceName() const;
  void IdleStep(TMxTask& task);
  void WaitOnMainSignal(TMxTask& task);
  void HousekeepingStep(TMxTask& task);
  void OpenMainWindow();
  void QueueStartActions();
  void RunStartScript(const std::string& fileName, bool debug);
  // False (after showing why) when the script could not start.
  bool StartScriptTask(const std::string& fileName, bool debug, TScriptStarter::TOnEnd onEnd);
  int ExpectedStartScripts() const;
  int RunningScripts() const { return scripts_.runningCount ? scripts_.runningCount() : 0; }

  TMainFormPorts ports_;
  TCommandLine commandLine_;
  TStartMode startMode_ = smNormal;
  std::string startDir_;
  TScriptStarter scripts_;
  std::unique_ptr<TObjectRegistryManager> registry_;
  std::unique_ptr<TDebugManager> debugManager_;
  TDebugManager::Writer mainFormWriter_;  // channel 2: kept, not written through
  TProgramContext program_;
  TSubsystemList subsystems_;
  TConfigurationSubsystem* configuration_ = nullptr;  // one of subsystems_
  std::string language_ = "English";
  IDeviceManager* devices_ = nullptr;
  ILoginDialog* loginDialog_ = nullptr;
  TLoginChoice loginChoice_;
  TDeviceLoginModel loginModel_;
  struct {
    std::string device, port, profile;
  } moduleRequest_;
  IDevice* currentDevice_ = nullptr;

  std::unique_ptr<TTaskQueue> actions_;
  std::unique_ptr<TMxSignal> mainSignal_;
  TMxTaskPtr mainTask_;
  std::unique_ptr<TMxSignal> drainSignal_;  // set: the housekeeping drains the pool now
  TMxTaskPtr housekeeping_;
  uint8_t mainState_ = msStart;
  int startScriptCount_ = 0;
  bool startScriptFailed_ = false;
  std::vector<std::pair<std::string, IAppWindow*>> windowList_;
  TMenuList windowMenu_{true, true};
  TMenuList toolMenu_{false, false};
  bool closing_ = false;
};
