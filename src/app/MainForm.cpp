#include "app/MainForm.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <exception>
#include <filesystem>

#include "app/DebugLog.h"
#include "platform/ProgramPath.h"
#include "runtime/Exception.h"
#include "runtime/MxRuntime.h"
#include "script/ArchiveStorage.h"
#include "script/ClipboardStorage.h"
#include "script/FileStorage.h"
#include "script/SLDictionary.h"
#include "devices/DeviceMessages.h"
#include "devices/modules/ConfigurationUi.h"
#include "devices/modules/ModuleService.h"
#include "devices/modules/StatusService.h"
#include "talk/PortMap.h"
#include "talk/RsDriver.h"
#include "talk/TalkService.h"
#include "talk/Tp1Driver.h"
#include "units/UnitService.h"
#include "script/host/HostClasses.h"

namespace {

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

uint32_t ParseBaudRate(const std::string& text) {
  uint32_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value == 0)
    throw Exception("'" + text + "' is not a valid integer value");
  return value;
}

}  // namespace

TMainForm::TMainForm(TMainFormPorts ports, std::vector<std::string> args, std::string executablePath)
    : ports_(ports), args_(std::move(args)), executablePath_(std::move(executablePath)) {}

TMainForm::~TMainForm() {
  housekeeping_.reset();
  mainTask_.reset();
  actions_.reset();
  mainSignal_.reset();
  // Scripts first: their host objects hold talk actors, devices, log
  // windows and serial channels, which must still be there when they go.
  if (scriptTaskManager_) {
    if (ProgramScriptStarter() == scriptTaskManager_.get()) SetProgramScriptStarter(nullptr);
    scripts_ = {};
    // Ended self-freeing tasks wait in the pool; the manager frees the rest.
    if (refObjManager_) refObjManager_->DrainPool();
    scriptTaskManager_.reset();
    if (refObjManager_) refObjManager_->DrainPool();  // what the freed tasks let go
  }
  SetConfigurationUi({});  // it reaches the log window manager
  logWindowManager_.reset();
  // Devices and their services first: they hold talk actors, queues and
  // service clients.
  talkInterfaceFactory_.reset();
  if (deviceManager_) {
    if (ProgramDeviceManager() == deviceManager_.get()) SetProgramDeviceManager(nullptr);
    devices_ = nullptr;
    deviceManager_.reset();
    devices::SetMessageSink(nullptr);
  }
  if (serviceClientPool_) {
    SetProgramServiceClientPool(nullptr);
    serviceClientPool_.reset();
  }
  if (talkClient_) {
    SetProgramTalkClient(nullptr);
    talkClient_.reset();
  }
  // Messages go back to their pools before the pools go.
  talkServer_.reset();
  dispatcher_.reset();
  messagePool_.reset();
  segmentPool_.reset();
  unitManager_.reset();
  viewInfo_ = autoLoginInfo_ = viewConfig_ = nullptr;
  viewConfigRegistry_.reset();
  programRegistry_.reset();
  if (storageManager_) storageManager_->SetScriptTaskFactory(nullptr);
  scriptTaskFactory_.reset();
  storageManager_.reset();
  if (refObjManager_) {
    refObjManager_->DrainPool();
    if (&slruntime::RefObjManager() == refObjManager_.get()) slruntime::SetRefObjManager(nullptr);
    refObjManager_.reset();
  }
  if (scheduler_ && mxruntime::MainScheduler() == scheduler_.get()) mxruntime::SetMainScheduler(nullptr);
  FormDestroy();
}

void TMainForm::FormCreate() {
  registry_ = std::make_unique<TObjectRegistryManager>();
  debugManager_ = std::make_unique<TDebugManager>([this](std::function<void()> call) {
    ports_.loop.PostToMain(std::move(call));
  });
  SetProgramDebugManager(debugManager_.get());
  registry_->RegisterObject(debugManager_.get(), "DebugManager", "DebugManager", 1, 0);
  debugManager_->Subscribe(
      2, [this](void*, const TDebugManager::Writer& writer) { mainFormWriter_ = writer; }, this);
  debugManager_->EnableChannel(2);

  logWindowManager_ = std::make_unique<TLogWindowManager>(ports_.logWindows);
  logWindowManager_->OnOpen = [this](IAppWindow& window) { RegisterWindow(window); };
  logWindowManager_->OnClose = [this](IAppWindow& window) { UnregisterWindow(window); };

  refObjManager_ = std::make_unique<TRefObjManager>();
  slruntime::SetRefObjManager(refObjManager_.get());

  programDir_ = platform::ProgramDirOf(executablePath_);
  storageManager_ = std::make_unique<TStorageManager>(programDir_);
  storageManager_->SetWarningSink([](const std::string& text) { DebugWarning(text); });
  registry_->RegisterObject(storageManager_.get(), "StorageManager", "StorageManager", 1, 0);
  for (const char* dir : {"Archives\\", "Packages\\", "PackInst\\", "Packages\\CurveCreator\\", "UnitService\\",
                          "ParTrees\\", "Firmware\\", "Actuators\\"})
    storageManager_->AddSearchPath(programDir_ + dir);
  storageManager_->RegisterPlugin(std::make_unique<TFileStoragePlugin>(*storageManager_), true);
  storageManager_->RegisterPlugin(std::make_unique<TArchiveStoragePlugin>(*storageManager_), true);
  storageManager_->RegisterPlugin(std::make_unique<TClipboardStoragePlugin>(
                                      *storageManager_, ports_.clipboard ? *ports_.clipboard : clipboard_), false);
  AnnounceHostClasses(HostEnvironment());
  scriptTaskManager_ = std::make_unique<TScriptTaskManager>(*storageManager_);
  scriptTaskFactory_ = std::make_unique<TScriptTaskFactory>(*storageManager_, scriptTaskManager_.get());
  storageManager_->SetScriptTaskFactory(scriptTaskFactory_.get());
  scriptTaskManager_->SetOnScriptsChanged([this] { ScriptsChanged(); });
  if (!scripts_.run && !scripts_.runningCount)  // one handed in before (tests) is kept
    SetScriptStarter({[this](const std::string& fileName, bool debug) { scriptTaskManager_->RunFile(fileName, debug); },
                      [this] { return scriptTaskManager_->RunningCount(); }});
  SetProgramScriptStarter(scriptTaskManager_.get());

  commandLine_ = TCommandLine::Parse(args_);
  for (const std::string& message : commandLine_.duplicationMessages)
    ports_.notifier.Message(message, MsgKind::Error);

  commPortManager_ = std::make_unique<TCommPortManager>();
  startDir_ = platform::CurrentDir();
  LoadConfiguration();

  scheduler_ = std::make_unique<TMxScheduler>();
  scheduler_->SetWakeHook([this] { ports_.loop.Wake(); });
  mxruntime::SetMainScheduler(scheduler_.get());
  registry_->RegisterObject(scheduler_.get(), "MainScheduler", "MxScheduler", 1, 0);

  segmentPool_ = MxCreateBufferSegmentPool();
  messagePool_ = MxCreateMessagePool();
  dispatcher_ = MxCreateMessageDispatcher();
  serviceClientPool_ = std::make_unique<TServiceClientPool>();
  SetProgramServiceClientPool(serviceClientPool_.get());

  windowMenu_.OnClick = [](void* window) { static_cast<IAppWindow*>(window)->ShowWindow(); };
  toolMenu_.OnClick = [this](void* caption) { ports_.shell.ShowToolWindow(static_cast<const char*>(caption)); };
  actions_ = std::make_unique<TTaskQueue>(*scheduler_);

  // Drive-side set-up.
  startMode_ = StartModeOf(args_);
  ApplyCommunication();
  talkServer_ = std::make_unique<TTalkServer>();
  talkServerNode_ = talkServer_->TransactionNode();
  for (uint8_t n = 1; n <= 8; ++n)
    talkServer_->AddPort("COM" + std::to_string(n), std::make_unique<TRsDriver>(n, baudRate_));
  for (uint8_t n = 1; n <= 2; ++n)
    talkServer_->AddPort("OTP" + std::to_string(n), std::make_unique<TTp1Driver>(n));
  talkClient_ = std::make_unique<TTalkClient>();
  talkClient_->RegisterStandardPatterns();
  talkClient_->SetServerAddress(talkServerNode_, static_cast<uint8_t>(talkServerDomain_));
  SetProgramTalkClient(talkClient_.get());
  CreateDeviceManager();


  language_ = "English";
  if (viewConfig_->NameExists("Language")) language_ = viewConfig_->GetStringWithName("Language");
  unitManager_->SetUnitSystem(usMetric);
  if (viewConfig_->NameExists("UnitSystem"))
    unitManager_->SetUnitSystem(StrToUnitSystem(viewConfig_->GetStringWithName("UnitSystem")));

  mainSignal_ = std::make_unique<TMxSignal>();
  mainTask_ = MakeTask(*scheduler_);
  mainTask_->OnExecute = [this](TMxTask& task) { MainStep(task); };
  mainTask_->Start();
  housekeeping_ = MakeTask(*scheduler_);
  housekeeping_->SetPriority(3);
  housekeeping_->OnExecute = [this](TMxTask& task) { HousekeepingStep(task); };
  housekeeping_->Start();

  QueueStartActions();
}

void TMainForm::LoadConfiguration() {
  const std::string iniFile = commandLine_.Value("INIFile").value_or("Orvatek.ini");
  programRegistry_ = std::make_unique<TProgramRegistry>(*storageManager_);
  programRegistry_->Load("archive://Archives\\Config\\" + iniFile);
  viewInfo_ = programRegistry_->GetDirKey("ViewInfo");
  autoLoginInfo_ = programRegistry_->GetDirKey("AUTOLOGIN");
  autoLogin_ = TAutoLogin{};
  if (autoLoginInfo_->NameExists("Auto")) autoLogin_.enabled = autoLoginInfo_->GetBooleanWithName("Auto");
  if (autoLoginInfo_->NameExists("Profile")) autoLogin_.profile = autoLoginInfo_->GetStringWithName("Profile");
  if (autoLoginInfo_->NameExists("ComPort")) autoLogin_.comPort = autoLoginInfo_->GetStringWithName("ComPort");

  viewConfigRegistry_ = std::make_unique<TProgramRegistry>(*storageManager_);
  viewConfigRegistry_->Load(ViewConfigFile());
  viewConfig_ = viewConfigRegistry_->GetDirKey("ViewConfig");
}

// Baud rate: the option, then the registry; port paths: the registry's map,
// then the environment's.
void TMainForm::ApplyCommunication() {
  if (const auto baud = commandLine_.Value("TP2BAUD")) baudRate_ = ParseBaudRate(*baud);
  TSLDictionary* communication = programRegistry_->GetDirKey("COMMUNICATION");
  if (communication->NameExists("TP2BAUD")) {
    const int64_t baud = communication->GetIntegerWithName("TP2BAUD");
    if (baud <= 0 || baud > UINT32_MAX)
      throw Exception("COMMUNICATION\\TP2BAUD: " + std::to_string(baud) + " is not a baud rate");
    baudRate_ = static_cast<uint32_t>(baud);
  }
  TPortMap& ports = TPortMap::Program();  // a malformed DRAVONETH_PORTMAP fails here
  if (communication->NameExists("PortMap")) {
    TSLDictionary* map = programRegistry_->GetDirKey("COMMUNICATION\\PortMap");
    for (int i = 0; i < map->GetCount(); ++i)
      ports.Set(map->GetNameAtIndex(i), map->GetStringWithName(map->GetNameAtIndex(i)));
    ports.ApplyEnvironment();
  }
}

// What the host script classes reach; the managers made after the
// announcement are looked up when a script uses them.
THostEnvironment TMainForm::HostEnvironment() {
  THostEnvironment environment;
  environment.storage = storageManager_.get();
  environment.devices = [this] { return deviceManager_.get(); };
  environment.talkServer = [this] { return talkServer_.get(); };
  environment.commPorts = [this] { return commPortManager_.get(); };
  environment.scriptTasks = [this] { return scriptTaskManager_.get(); };
  environment.logWindows = [this] { return logWindowManager_.get(); };
  environment.units = [this] { return unitManager_.get(); };
  environment.notifier = &ports_.notifier;
  environment.shell = &ports_.shell;
  environment.logWindowFactory = &ports_.logWindows;
  return environment;
}

// The device manager with the device service classes, each beside the
// manager it needs.
void TMainForm::CreateDeviceManager() {
  deviceManager_ = std::make_unique<TDeviceManager>(*programRegistry_, *scheduler_);
  SetProgramDeviceManager(deviceManager_.get());
  devices::SetMessageSink([this](std::string_view text) { ports_.notifier.Message(text, MsgKind::Error); });
  SetConfigurationUi(ConfigurationWindows());
  deviceManager_->RegisterDeviceService<TModuleService>("ModuleService");
  deviceManager_->RegisterDeviceService<TBasicTalkService>("TalkService");
  talkInterfaceFactory_ = std::make_unique<TTalkInterfaceFactoryImplementation>(*deviceManager_);
  RegisterTalkInterfaceFactory(*registry_, *talkInterfaceFactory_);
  deviceManager_->RegisterDeviceService<TStatusService>("StatusService");
  deviceManager_->RegisterDeviceService<TUnitService>("UnitService");
  unitManager_ = std::make_unique<TUnitManager>(
      *storageManager_, [this](const std::string& text) { ports_.notifier.Message(text, MsgKind::Error); });
  unitManager_->LoadBaseUnits("archive://Archives\\UnitService\\Units.stx");
  if (devices_ == nullptr) SetDeviceManager(deviceManager_.get());  // one handed in before (tests) is kept
}

// A configuration save or load shows its progress in a log window and asks
// which data to take through the shell's selection dialog.
TConfigurationUi TMainForm::ConfigurationWindows() {
  TConfigurationUi ui;
  ui.OpenProgress = [this](const std::string& title, std::function<void()> onAbort) {
    return logWindowManager_->Open(title, [onAbort = std::move(onAbort)](ILogWindow&) { onAbort(); }, nullptr);
  };
  ui.AddProgress = [this](ILogWindow* window, std::string_view text) { logWindowManager_->AddLine(window, text); };
  ui.CloseProgress = [this](ILogWindow* window) { logWindowManager_->Close(window); };
  ui.Select = [this](const std::string& caption, const std::string& rootText,
                     const std::vector<TSelectionEntry>& entries, std::vector<std::string>& kept) {
    std::vector<std::pair<std::string, int>> shown;
    for (const TSelectionEntry& entry : entries) shown.emplace_back(entry.Name, entry.ImageIndex);
    return ports_.shell.SelectEntries(caption, rootText, shown, kept);
  };
  return ui;
}

void TMainForm::StopWorkerThreads() {
  if (talkServer_) talkServer_->Stop();
  if (commPortManager_) commPortManager_->Stop();
}

void TMainForm::FormClose() {
  if (!viewConfigRegistry_ || !unitManager_) return;  // start-up failed before both existed
  const auto stored = [this](const char* key, const char* fallback) {
    return viewConfig_->NameExists(key) ? viewConfig_->GetStringWithName(key) : std::string(fallback);
  };
  const std::string unitSystem = UnitSystemToStr(unitManager_->UnitSystem());
  if (language_ == stored("Language", "English") && unitSystem == stored("UnitSystem", "Metric")) return;
  viewConfigRegistry_->SetStringKey("ViewConfig\\Language", language_);
  viewConfigRegistry_->SetStringKey("ViewConfig\\UnitSystem", unitSystem);
  const std::string file = ViewConfigFile();
  struct stat st {};
  if (stat(file.c_str(), &st) == 0 && (st.st_mode & S_IWUSR) == 0) chmod(file.c_str(), st.st_mode | S_IWUSR);
  viewConfigRegistry_->Save(file);
}

void TMainForm::FormDestroy() {
  // Only now: no thread that could still write a debug line is left.
  if (debugManager_) {
    debugManager_->Unsubscribe(this);
    if (ProgramDebugManager() == debugManager_.get()) SetProgramDebugManager(nullptr);
    debugManager_.reset();
  }
}

void TMainForm::CloseMainForm() {
  if (closing_) return;
  closing_ = true;
  try {
    FormClose();
  } catch (const std::exception& e) {
    // A close that cannot save must still close.
    DebugError(e.what());
    ports_.notifier.Message(e.what(), MsgKind::Error);
  }
  ports_.loop.Quit(0);
}

void TMainForm::RegisterWindow(IAppWindow& window) {
  windowList_.emplace_back(window.Caption(), &window);
  windowMenu_.Add(window.Caption(), "", &window);
}

void TMainForm::UnregisterWindow(IAppWindow& window) {
  for (auto it = windowList_.begin(); it != windowList_.end(); ++it) {
    if (it->second == &window) {
      windowList_.erase(it);
      if (mainSignal_) mainSignal_->SetState(true);
      break;
    }
  }
  windowMenu_.Remove(&window);
}

void TMainForm::DeferAction(std::function<void()> call) {
  actions_->Enqueue(0, [call = std::move(call)](int) { call(); });
}

void TMainForm::RunScript(const std::string& fileName, bool debug) {
  try {
    if (!scripts_.run) throw Exception("RunScript: no script task manager to run " + fileName);
    scripts_.run(fileName, debug);
  } catch (const std::exception& e) {
    ports_.notifier.Message(e.what(), MsgKind::Error);
  }
}

void TMainForm::ScriptsChanged() {
  if (mainState_ == msIdle && mainSignal_) mainSignal_->SetState(true);
}

std::string TMainForm::ChooseDeviceName(const std::vector<std::string>& existingNames) {
  for (size_t n = existingNames.size() + 1;; ++n) {
    const std::string name = "BOX" + std::to_string(n);
    bool taken = false;
    for (const std::string& existing : existingNames) taken = taken || platform::AsciiEquals(existing, name);
    if (!taken) return name;
  }
}

void TMainForm::QueueStartActions() {
  DeferAction([this] {
    for (const char* caption : kToolCaptions) toolMenu_.Add(caption, "", const_cast<char*>(caption));
  });
  DeferAction([this] { OpenMainWindow(); });
  DeferAction([this] {
    if (commandLine_.Has("NoAuto")) return;
    const std::filesystem::path exe(executablePath_);
    const std::string autoScript = programDir_ + exe.stem().string() + ".sct";
    if (IsRegularFile(autoScript)) RunScript(autoScript, false);
    ++startScriptCount_;
    mainSignal_->SetState(true);
  });
  DeferAction([this] {
    const auto script = commandLine_.Value("Script");
    if (!script) return;
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(*script, ec);
    const std::string fullName = ec ? *script : full.lexically_normal().string();
    const std::string dir = std::filesystem::path(fullName).parent_path().string();
    if (!dir.empty() && chdir(dir.c_str()) != 0)
      DebugWarning("Can't change to directory " + dir + ": " + std::strerror(errno));
    if (IsRegularFile(fullName))
      RunScript(fullName, commandLine_.Has("Debug"));
    else
      DebugWarning("Script file " + fullName + " not found");  // still counted: a headless program closes
    ++startScriptCount_;
    mainSignal_->SetState(true);
  });
}

// Without "Name" in "ViewInfo" no window opens and the program closes at the
// first idle step; "Zulk" asks for the module configurator, which this
// program does not have.
void TMainForm::OpenMainWindow() {
  if (commandLine_.Has("NoForm") || !viewInfo_->NameExists("Name")) return;
  if (viewInfo_->GetStringWithName("Name") == "Zulk") {
    DebugWarning("The module configurator window is not available");
    return;
  }
  const std::string caption =
      viewInfo_->NameExists("DravonethCaption") ? viewInfo_->GetStringWithName("DravonethCaption") : kDefaultCaption;
  std::string icon;
  if (viewInfo_->NameExists("IconFile") && IsRegularFile(viewInfo_->GetStringWithName("IconFile")))
    icon = viewInfo_->GetStringWithName("IconFile");
  ports_.shell.OpenModuleTreeWindow(caption, icon);
}

int TMainForm::ExpectedStartScripts() const {
  return (commandLine_.Has("Script") ? 1 : 0) + (commandLine_.Has("NoAuto") ? 0 : 1);
}

void TMainForm::MainStep(TMxTask& task) {
  switch (mainState_) {
    case msStart:
      try {
        StartStep();
      } catch (const std::exception& e) {
        // Without this the main task would stop and the program never close.
        DebugError(e.what());
        ports_.notifier.Message(e.what(), MsgKind::Error);
        mainState_ = msIdle;
      }
      break;
    case msIdle:
      IdleStep(task);
      break;
    case msServer:
      ports_.shell.ShowServerForm("Server");
      WaitOnMainSignal(task);
      break;
    case msDialogLogin:
    case msAutoLogin:
    case msModuleLogin:
    case msWaitDevice:
      try {
        if (mainState_ == msWaitDevice)
          WaitDeviceStep(task);
        else
          LoginStep();
      } catch (const std::exception& e) {
        DebugError(e.what());
        currentDevice_ = nullptr;
        mainState_ = msIdle;
      }
      break;
    default:
      mainState_ = msIdle;
      break;
  }
}

void TMainForm::LoginStep() {
  if (devices_ == nullptr) throw Exception("TMainForm.Login: no device manager");
  IDevice* device = nullptr;
  if (mainState_ == msDialogLogin) {
    const TLoginChoice& c = loginChoice_;
    device = &devices_->CreateDevice(c.internalName, c.profileName);
    device->SetProperty("PortName", c.portName);
    device->SetProperty("DeviceType", c.deviceTypeName);
    device->SetProperty("DefaultDravoneth", c.dravoneth);
    device->SetProperty("UserName", c.password == kDeveloperWord ? "DEVELOPER" : "USER");
    device->SetTreeCaption(c.displayName + (c.portName.empty() ? " offline" : " on " + c.portName));
  } else if (mainState_ == msAutoLogin) {
    device = &devices_->CreateDevice("Box1", autoLogin_.profile);
    if (!autoLogin_.comPort.empty()) device->SetProperty("PortName", autoLogin_.comPort);
    device->SetProperty("UserName", "USER");
    const std::string port = device->GetProperty("PortName");
    device->SetTreeCaption(port.empty() ? "Box1 offline" : "Box1 on " + port);
  } else {
    device = &devices_->CreateDevice(moduleRequest_.device, moduleRequest_.profile);
    device->SetProperty("PortName", moduleRequest_.port);
    device->SetProperty("UserName", "USER");
  }
  StartDevice(*device);
  mainState_ = msWaitDevice;
}

void TMainForm::StartDevice(IDevice& device) {
  device.CreateServices();
  currentDevice_ = &device;
  device.StartupServices([this](IDevice& d) { DeviceEvent(d); });
}

void TMainForm::DeviceEvent(IDevice& device) {
  if (&device == currentDevice_) mainSignal_->SetState(true);
}

void TMainForm::WaitDeviceStep(TMxTask& task) {
  IDevice* device = currentDevice_;
  if (device == nullptr) {
    mainState_ = msIdle;
    return;
  }
  if (device->State() == dsStarted) {
    currentDevice_ = nullptr;
    mainState_ = msIdle;
  } else if (device->State() == dsError) {
    currentDevice_ = nullptr;
    devices_->RemoveDevice(*device);
    mainState_ = msIdle;
  } else {
    WaitOnMainSignal(task);
  }
}

std::string TMainForm::NextDeviceName() const {
  return ChooseDeviceName(devices_ != nullptr ? devices_->DeviceNames() : std::vector<std::string>{});
}

void TMainForm::RequestLogin() {
  if (mainState_ != msIdle || loginDialog_ == nullptr) return;
  const std::string name = NextDeviceName();
  loginChoice_ = TLoginChoice{};
  loginChoice_.internalName = name;
  loginChoice_.displayName = name;
  if (loginDialog_->Execute(loginChoice_)) mainState_ = msDialogLogin;
  mainSignal_->SetState(true);
}

void TMainForm::RequestModuleDevice(const std::string& port, const std::string& profile) {
  moduleRequest_.port = port;
  moduleRequest_.profile = profile;
  if (mainState_ != msIdle) return;
  moduleRequest_.device = NextDeviceName();
  mainState_ = msModuleLogin;
  mainSignal_->SetState(true);
}

void TMainForm::StartStep() {
  switch (startMode_) {
    case smNormal:
      FillLoginDialog();
      mainState_ = autoLogin_.enabled ? msAutoLogin : msIdle;
      break;
    case smClient:
      DebugInfo("Started as CLIENT");
      talkServerDomain_ = 22;
      FillLoginDialog();
      mainState_ = msIdle;
      break;
    case smServer:
      ports_.shell.ShowDebugWindow();
      DebugInfo("Started as SERVER");
      mainState_ = msServer;
      break;
    case smDevelop:
      DebugInfo("Started as DEVELOP");
      FillLoginDialog();
      mainState_ = msIdle;
      break;
  }
}

void TMainForm::FillLoginDialog() {
  loginModel_.Fill(*programRegistry_->GetDirKey("Login"));
}

void TMainForm::IdleStep(TMxTask& task) {
  if (commandLine_.Has("NoForm")) {
    if (startScriptCount_ == ExpectedStartScripts() && RunningScripts() == 0) CloseMainForm();
  } else if (windowList_.empty()) {
    CloseMainForm();
  }
  WaitOnMainSignal(task);
}

void TMainForm::WaitOnMainSignal(TMxTask& task) {
  mainSignal_->SetState(false);
  task.WaitFor(*mainSignal_, kMxInfinite);
}

// A pooled script object that no container took lives until here, at most
// about a second.
void TMainForm::HousekeepingStep(TMxTask& task) {
  if (refObjManager_) refObjManager_->DrainPool();
  task.Sleep(1000);
}
