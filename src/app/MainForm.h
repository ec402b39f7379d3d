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

#include "app/CommandLine.h"
#include "app/DebugManager.h"
#include "app/DeviceLoginModel.h"
#include "app/LogWindowManager.h"
#include "app/MenuList.h"
#include "app/ObjectRegistry.h"
#include "app/ProgramRegistry.h"
#include "app/TaskQueue.h"
#include "app/ports/DevicePorts.h"
#include "app/ports/UiPorts.h"
#include "runtime/MxBuffer.h"
#include "runtime/MxMessage.h"
#include "runtime/MxMessageDispatcher.h"
#include "runtime/MxScheduler.h"
#include "runtime/MxTaskControl.h"
#include "script/Clipboard.h"
#include "script/RefObj.h"
#include "script/StorageManager.h"
#include "script/host/ScriptTask.h"
#include "script/host/ScriptTaskManager.h"
#include "devices/DeviceManager.h"
#include "devices/ServiceClientPool.h"
#include "talk/CommDriver.h"
#include "talk/TalkClient.h"
#include "talk/TalkInterfaceFactory.h"
#include "talk/TalkServer.h"
#include "units/UnitManager.h"

struct TConfigurationUi;
struct THostEnvironment;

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
struct TScriptStarter {
  std::function<void(const std::string& fileName, bool debug)> run;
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

  TMxScheduler& MainScheduler() { return *scheduler_; }
  TDeviceManager& DeviceManager() { return *deviceManager_; }
  TTalkClient& TalkClient() { return *talkClient_; }
  TObjectRegistryManager& ObjectRegistry() { return *registry_; }
  TDebugManager& DebugManager() { return *debugManager_; }
  TLogWindowManager& LogWindowManager() { return *logWindowManager_; }
  TCommPortManager& CommPortManager() { return *commPortManager_; }
  TStorageManager& StorageManager() { return *storageManager_; }
  TScriptTaskManager& ScriptTaskManager() { return *scriptTaskManager_; }
  TProgramRegistry& ProgramRegistry() { return *programRegistry_; }
  TProgramRegistry& ViewConfigRegistry() { return *viewConfigRegistry_; }
  // The registry's "ViewInfo" and "AUTOLOGIN" and the view configuration's
  // "ViewConfig" directories; owned by their registries.
  TSLDictionary* ViewInfo() const { return viewInfo_; }
  TSLDictionary* AutoLoginInfo() const { return autoLoginInfo_; }
  TSLDictionary* ViewConfig() const { return viewConfig_; }
  // The view configuration records both at close: the unit system the
  // unit manager has then, and the language the language selection set.
  TUnitManager& UnitManager() { return *unitManager_; }
  const std::string& Language() const { return language_; }
  void SetLanguage(std::string language) { language_ = std::move(language); }
  // Shutdown: the worker threads end before the objects their callbacks reach.
  void StopWorkerThreads();
  const TCommandLine& CommandLine() const { return commandLine_; }
  TStartMode StartMode() const { return startMode_; }
  uint8_t MainState() const { return mainState_; }
  const std::string& ProgramDir() const { return programDir_; }
  const std::string& StartDir() const { return startDir_; }
  uint32_t BaudRate() const { return baudRate_; }
  uint16_t TalkServerDomain() const { return talkServerDomain_; }
  uint16_t TalkServerNode() const { return talkServerNode_; }
  TTalkServer& TalkServer() { return *talkServer_; }
  int StartScriptCount() const { return startScriptCount_; }
  const std::vector<std::pair<std::string, IAppWindow*>>& WindowList() const { return windowList_; }
  // The open windows (sorted, numbered) and the tool windows, for the
  // active module tree window's "&Window" and "&View" menus.
  TMenuList& WindowMenu() { return windowMenu_; }
  TMenuList& ToolMenu() { return toolMenu_; }
  bool Closing() const { return closing_; }

 private:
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
  void LoadConfiguration();
  void CreateDeviceManager();
  TConfigurationUi ConfigurationWindows();
  THostEnvironment HostEnvironment();
  void ApplyCommunication();
  void OpenMainWindow();
  std::string ViewConfigFile() const { return programDir_ + "ViewConfig.ini"; }
  void QueueStartActions();
  void RunStartScript(const std::string& fileName, bool debug);
  int ExpectedStartScripts() const;
  int RunningScripts() const { return scripts_.runningCount ? scripts_.runningCount() : 0; }

  TMainFormPorts ports_;
  std::vector<std::string> args_;
  std::string executablePath_;
  TCommandLine commandLine_;
  TStartMode startMode_ = smNormal;
  std::string programDir_;
  std::string startDir_;
  uint32_t baudRate_ = 38400;
  uint16_t talkServerNode_ = 0;
  uint16_t talkServerDomain_ = 0;
  TScriptStarter scripts_;
  std::unique_ptr<TObjectRegistryManager> registry_;
  std::unique_ptr<TDebugManager> debugManager_;
  std::unique_ptr<TRefObjManager> refObjManager_;
  TMemoryClipboard clipboard_;  // when the ports bring none
  std::unique_ptr<TStorageManager> storageManager_;
  std::unique_ptr<TScriptTaskManager> scriptTaskManager_;
  std::unique_ptr<TScriptTaskFactory> scriptTaskFactory_;
  std::unique_ptr<TProgramRegistry> programRegistry_;
  std::unique_ptr<TProgramRegistry> viewConfigRegistry_;
  TSLDictionary* viewInfo_ = nullptr;
  TSLDictionary* autoLoginInfo_ = nullptr;
  TSLDictionary* viewConfig_ = nullptr;
  std::string language_ = "English";
  std::unique_ptr<TUnitManager> unitManager_;
  TDebugManager::Writer mainFormWriter_;  // channel 2: kept, not written through
  std::unique_ptr<TLogWindowManager> logWindowManager_;
  std::unique_ptr<TCommPortManager> commPortManager_;
  IDeviceManager* devices_ = nullptr;
  ILoginDialog* loginDialog_ = nullptr;
  TAutoLogin autoLogin_;
  TLoginChoice loginChoice_;
  TDeviceLoginModel loginModel_;
  struct {
    std::string device, port, profile;
  } moduleRequest_;
  IDevice* currentDevice_ = nullptr;

  std::unique_ptr<TMxScheduler> scheduler_;
  std::unique_ptr<TMxBufferSegmentPool> segmentPool_;
  std::unique_ptr<TMxMessagePool> messagePool_;
  std::unique_ptr<TMxMessageDispatcher> dispatcher_;
  std::unique_ptr<TTalkServer> talkServer_;
  std::unique_ptr<TTalkClient> talkClient_;
  std::unique_ptr<TServiceClientPool> serviceClientPool_;
  std::unique_ptr<TDeviceManager> deviceManager_;
  std::unique_ptr<TTalkInterfaceFactoryImplementation> talkInterfaceFactory_;
  std::unique_ptr<TTaskQueue> actions_;
  std::unique_ptr<TMxSignal> mainSignal_;
  TMxTaskPtr mainTask_;
  TMxTaskPtr housekeeping_;
  uint8_t mainState_ = msStart;
  int startScriptCount_ = 0;
  std::vector<std::pair<std::string, IAppWindow*>> windowList_;
  TMenuList windowMenu_{true, true};
  TMenuList toolMenu_{false, false};
  bool closing_ = false;
};
