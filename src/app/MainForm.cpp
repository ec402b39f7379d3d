/*
 * Implements the main form. The constructor connects the program context and script starter to
 * this object. FormCreate builds the debug log, installs the subsystems, starts two tasks on the
 * main scheduler and queues the start-up actions. The main task runs MainStep, which moves
 * mainState_ from msStart through login and device waiting to msIdle and blocks in
 * WaitOnMainSignal until something sets mainSignal_. In msIdle it closes the program once no
 * window is left or, headless, once the start scripts are done. Window removal, script changes,
 * device events and login requests all set mainSignal_.
 */
#include "app/MainForm.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>

#include "app/ShellSubsystems.h"
#include "app/log/DebugLog.h"
#include "platform/Files.h"
#include "platform/ProgramPath.h"
#include "runtime/Exception.h"
#include "script/RefObj.h"
#include "script/SLDictionary.h"
#include "talk/host/RemoteMessaging.h"

// The context callbacks capture this, so the form must outlive whatever calls windowOpened,
// windowClosed or scriptsChanged.
TMainForm::TMainForm(TMainFormPorts ports, std::vector<std::string> args, std::string executablePath)
    : ports_(ports) {
  program_.loop = &ports_.loop;
  program_.notifier = &ports_.notifier;
  program_.shell = &ports_.shell;
  program_.logWindows = &ports_.logWindows;
  program_.clipboard = ports_.clipboard;
  program_.args = std::move(args);
  program_.executablePath = std::move(executablePath);
  program_.windowOpened = [this](IAppWindow& window) { RegisterWindow(window); };
  program_.windowClosed = [this](IAppWindow& window) { UnregisterWindow(window); };
  program_.scriptsChanged = [this] { ScriptsChanged(); };
  // Found when a script is run, so that one handed in before (tests) is kept.
  scripts_.run = [this](const std::string& fileName, bool debug, TScriptStarter::TOnEnd onEnd) {
    std::function<void(bool, const std::string&)> ended;
    // The manager's end callback also carries a text. The starter's onEnd hears only the failed
    // flag, and an empty onEnd leaves ended empty.
    if (onEnd) ended = [onEnd = std::move(onEnd)](bool failed, const std::string&) { onEnd(failed); };
    // Need raises while no script task manager is installed; StartScriptTask catches that and
    // reports it.
    program_.services.Need<TScriptTaskManager>("RunScript", "script task manager")
        .RunFile(fileName, debug, std::move(ended));
  };
  // Returns zero, not a raise, when the manager is missing, so IdleStep can still reach its close
  // decision.
  scripts_.runningCount = [this] {
    const TScriptTaskManager* tasks = program_.services.Find<TScriptTaskManager>();
    return tasks != nullptr ? tasks->RunningCount() : 0;
  };
  ListSubsystems();
}

// Each task is reset before the signal it waits on, and the tasks go before the subsystems they
// use. FormDestroy does nothing if RunProgram already called it, because debugManager_ is null by
// then.
TMainForm::~TMainForm() {
  housekeeping_.reset();
  drainSignal_.reset();
  mainTask_.reset();
  actions_.reset();
  mainSignal_.reset();
  scripts_ = {};
  devices_ = nullptr;
  subsystems_.Remove();
  configuration_ = nullptr;
  FormDestroy();
}

void TMainForm::FormCreate() {
  CreateDebugLog();
  // CreateDebugLog runs first, so registry_ is already in program_.services when Install runs.
  // Every Manager accessor and Find below depends on what Install provides.
  subsystems_.Install(program_);
  if (devices_ == nullptr) devices_ = program_.services.Find<TDeviceManager>();  // one handed in before (tests) is kept
  // QueueStartActions' actions set mainSignal_, which StartMainTask creates, so this order
  // matters.
  StartMainTask();
  QueueStartActions();
}

void TMainForm::CreateDebugLog() {
  registry_ = std::make_unique<TObjectRegistryManager>();
  program_.services.Provide(registry_.get());
  // The debug manager hands calls to this function, which posts them to the main loop.
  debugManager_ = std::make_unique<TDebugManager>([this](std::function<void()> call) {
    ports_.loop.PostToMain(std::move(call));
  });
  SetProgramDebugManager(debugManager_.get());
  registry_->RegisterObject(debugManager_.get(), "DebugManager", "DebugManager", 1, 0);
  // Channel 2's writer is only stored. The subscription is keyed by this so that FormDestroy can
  // remove it.
  debugManager_->Subscribe(
      2, [this](void*, const TDebugManager::Writer& writer) { mainFormWriter_ = writer; }, this);
  debugManager_->EnableChannel(2);
}

void TMainForm::ReadCommandLine() {
  // Duplicate-option messages are shown but do not stop start-up.
  commandLine_ = TCommandLine::Parse(program_.args);
  for (const std::string& message : commandLine_.duplicationMessages)
    ports_.notifier.Message(message, MsgKind::Error);
  program_.services.Provide(&commandLine_);
  // Recorded before the -Script action may chdir to the script's directory.
  startDir_ = platform::CurrentDir();
  startMode_ = StartModeOf(program_.args);
}

void TMainForm::CreateMenusAndActions() {
  // Menu items carry a raw pointer: the window itself here, and the caption string in the tool
  // menu (see QueueStartActions).
  windowMenu_.OnClick = [](void* window) { static_cast<IAppWindow*>(window)->ShowWindow(); };
  toolMenu_.OnClick = [this](void* caption) { ports_.shell.ShowToolWindow(static_cast<const char*>(caption)); };
  // Deferred actions run on the main scheduler, which must already be installed.
  actions_ = std::make_unique<TTaskQueue>(MainScheduler());
}

void TMainForm::SelectLanguageAndUnitSystem() {
  TSLDictionary* viewConfig = ViewConfig();
  // English and metric apply when ViewConfig lacks the keys. FormClose compares against the same
  // defaults, so an unchanged choice is never written.
  language_ = "English";
  if (viewConfig->NameExists("Language")) language_ = viewConfig->GetStringWithName("Language");
  UnitManager().SetUnitSystem(usMetric);
  if (viewConfig->NameExists("UnitSystem"))
    UnitManager().SetUnitSystem(StrToUnitSystem(viewConfig->GetStringWithName("UnitSystem")));
}

void TMainForm::StartMainTask() {
  mainSignal_ = std::make_unique<TMxSignal>();
  mainTask_ = MakeTask(MainScheduler());
  mainTask_->OnExecute = [this](TMxTask& task) { MainStep(task); };
  mainTask_->Start();
  drainSignal_ = std::make_unique<TMxSignal>();
  housekeeping_ = MakeTask(MainScheduler());
  housekeeping_->SetPriority(3);
  housekeeping_->OnExecute = [this](TMxTask& task) { HousekeepingStep(task); };
  housekeeping_->Start();
}

TMxScheduler& TMainForm::MainScheduler() const {
  return Manager<TMxScheduler>("main scheduler");
}
TDeviceManager& TMainForm::DeviceManager() const {
  return Manager<TDeviceManager>("device manager");
}
TTalkClient& TMainForm::TalkClient() const { return Manager<TTalkClient>("talk client"); }
TTalkServer& TMainForm::TalkServer() const { return Manager<TTalkServer>("talk server"); }
TLogWindowManager& TMainForm::LogWindowManager() const {
  return Manager<TLogWindowManager>("log window manager");
}
TCommPortManager& TMainForm::CommPortManager() const {
  return Manager<TCommPortManager>("serial port manager");
}
TStorageManager& TMainForm::StorageManager() const {
  return Manager<TStorageManager>("storage manager");
}
TScriptTaskManager& TMainForm::ScriptTaskManager() const {
  return Manager<TScriptTaskManager>("script task manager");
}
TUnitManager& TMainForm::UnitManager() const {
  return Manager<TUnitManager>("unit manager");
}
TProgramRegistry& TMainForm::ProgramRegistry() const {
  return Manager<TProgramRegistry>("program registry");
}
TProgramRegistry& TMainForm::ViewConfigRegistry() const {
  if (configuration_ == nullptr || configuration_->ViewConfigRegistry() == nullptr)
    throw Exception("TMainForm: no view configuration");
  return *configuration_->ViewConfigRegistry();
}
TSLDictionary* TMainForm::ViewInfo() const { return configuration_ ? configuration_->ViewInfo() : nullptr; }
TSLDictionary* TMainForm::AutoLoginInfo() const { return configuration_ ? configuration_->AutoLoginInfo() : nullptr; }
TSLDictionary* TMainForm::ViewConfig() const { return configuration_ ? configuration_->ViewConfig() : nullptr; }

void TMainForm::FormClose() {
  TSLDictionary* viewConfig = ViewConfig();
  const TUnitManager* units = program_.services.Find<TUnitManager>();
  if (viewConfig == nullptr || units == nullptr) return;  // start-up failed before both existed
  const auto stored = [viewConfig](const char* key, const char* fallback) {
    return viewConfig->NameExists(key) ? viewConfig->GetStringWithName(key) : std::string(fallback);
  };
  const std::string unitSystem = UnitSystemToStr(units->UnitSystem());
  // Nothing is written while both equal their stored values, with a missing key counting as its
  // default.
  if (language_ == stored("Language", "English") && unitSystem == stored("UnitSystem", "Metric")) return;
  // Raises when there is no view configuration registry; CloseMainForm catches that.
  TProgramRegistry& registry = ViewConfigRegistry();
  registry.SetStringKey("ViewConfig\\Language", language_);
  registry.SetStringKey("ViewConfig\\UnitSystem", unitSystem);
  const std::string& file = configuration_->ViewConfigFile();
  // Made owner-writable first so that Save can overwrite the file.
  platform::MakeOwnerWritable(file);
  registry.Save(file);
}

void TMainForm::FormDestroy() {
  // Only now: no thread that could still write a debug line is left.
  if (debugManager_) {
    debugManager_->Unsubscribe(this);
    // Clears the global only while it still points at this form's manager.
    if (ProgramDebugManager() == debugManager_.get()) SetProgramDebugManager(nullptr);
    debugManager_.reset();
  }
}

void TMainForm::CloseMainForm() {
  // Guards against re-entry, e.g. a termination arriving during a close. The flag is never
  // cleared.
  if (closing_) return;
  closing_ = true;
  try {
    FormClose();
  } catch (const std::exception& e) {
    // A close that cannot save must still close.
    DebugError(e.what());
    ports_.notifier.Message(e.what(), MsgKind::Error);
  }
  // Quit runs even after a failed save. The status is 2 only for a -NoForm run whose start script
  // failed.
  ports_.loop.Quit(ExitStatus());
}

void TMainForm::RegisterWindow(IAppWindow& window) {
  // Removal goes by pointer, so the caption stored here never has to match later.
  windowList_.emplace_back(window.Caption(), &window);
  windowMenu_.Add(window.Caption(), "", &window);
}

void TMainForm::UnregisterWindow(IAppWindow& window) {
  for (auto it = windowList_.begin(); it != windowList_.end(); ++it) {
    if (it->second == &window) {
      windowList_.erase(it);
      // Wakes the main task so IdleStep can close the program when this was the last window.
      if (mainSignal_) mainSignal_->SetState(true);
      break;
    }
  }
  // Called even when the window was not in the list.
  windowMenu_.Remove(&window);
}

void TMainForm::DeferAction(std::function<void()> call) {
  // The queue's int argument is ignored.
  actions_->Enqueue(0, [call = std::move(call)](int) { call(); });
}

void TMainForm::RunScript(const std::string& fileName, bool debug) { StartScriptTask(fileName, debug, nullptr); }

bool TMainForm::StartScriptTask(const std::string& fileName, bool debug, TScriptStarter::TOnEnd onEnd) {
  try {
    // An empty starter becomes an error message and a false return instead of a call through an
    // empty function.
    if (!scripts_.run) throw Exception("RunScript: no script task manager to run " + fileName);
    scripts_.run(fileName, debug, std::move(onEnd));
    return true;
  } catch (const std::exception& e) {
    ports_.notifier.Message(e.what(), MsgKind::Error);
    return false;
  }
}

// A start script that cannot start counts as failed.
void TMainForm::RunStartScript(const std::string& fileName, bool debug) {
  // The end callback may run long after this returns. It only ever sets the flag and never clears
  // it.
  const bool started = StartScriptTask(fileName, debug, [this](bool failed) {
    if (failed) startScriptFailed_ = true;
  });
  // Both cases count: a script that could not start, and one that started and later reports
  // failure.
  if (!started) startScriptFailed_ = true;
}

void TMainForm::ScriptsChanged() {
  // The idle state is the only one whose decision depends on the running-script count.
  if (mainState_ == msIdle && mainSignal_) mainSignal_->SetState(true);
  // An ended script task waits in the pool; what it held (a serial line,
  // say) should be free for the next script at once, not a second later.
  if (drainSignal_) drainSignal_->SetState(true);
}

std::string TMainForm::ChooseDeviceName(const std::vector<std::string>& existingNames) {
  // Starts at count + 1 and counts up to the first name AsciiEquals matches with none of the
  // existing names. Example: existing {"BOX3", "BOX1"} tries BOX3 (taken), then returns BOX4.
  for (size_t n = existingNames.size() + 1;; ++n) {
    const std::string name = "BOX" + std::to_string(n);
    bool taken = false;
    for (const std::string& existing : existingNames) taken = taken || platform::AsciiEquals(existing, name);
    if (!taken) return name;
  }
}

void TMainForm::QueueStartActions() {
  DeferAction([this] {
    // The caption pointer itself is the item's data, and the tool menu's OnClick reads it back.
    // The captions are static constants, so the pointer stays valid.
    for (const char* caption : kToolCaptions) toolMenu_.Add(caption, "", const_cast<char*>(caption));
  });
  DeferAction([this] { OpenMainWindow(); });
  DeferAction([this] {
    // -NoAuto also drops the auto script from ExpectedStartScripts, so it is not counted here
    // either.
    if (commandLine_.Has("NoAuto")) return;
    const std::filesystem::path exe(program_.executablePath);
    // The program directory plus the executable's stem: an executable named foo gives programDir +
    // "foo.sct". programDir is concatenated as it is, so it must end in a separator.
    const std::string autoScript = program_.programDir + exe.stem().string() + ".sct";
    if (platform::IsRegularFile(autoScript)) RunStartScript(autoScript, false);
    // Counted even when no auto script file exists, because ExpectedStartScripts counts it
    // whenever -NoAuto is absent. The signal then lets IdleStep recheck.
    ++startScriptCount_;
    mainSignal_->SetState(true);
  });
  DeferAction([this] {
    const auto script = commandLine_.Value("Script");
    if (!script) return;
    std::error_code ec;
    // If absolute fails, the name is used as given.
    const std::filesystem::path full = std::filesystem::absolute(*script, ec);
    const std::string fullName = ec ? *script : full.lexically_normal().string();
    const std::string dir = std::filesystem::path(fullName).parent_path().string();
    // A failed chdir is only logged; the script still runs from its full name.
    if (!dir.empty() && chdir(dir.c_str()) != 0)
      DebugWarning("Can't change to directory " + dir + ": " + std::strerror(errno));
    if (platform::IsRegularFile(fullName)) {
      RunStartScript(fullName, commandLine_.Has("Debug"));
    } else {
      DebugWarning("Script file " + fullName + " not found");  // still counted: a headless program closes
      startScriptFailed_ = true;
    }
    // Counted in every branch past the early return, matching the 1 that ExpectedStartScripts adds
    // for -Script.
    ++startScriptCount_;
    mainSignal_->SetState(true);
  });
}

// Without "Name" in "ViewInfo" no window opens and the program closes at the
// first idle step; "Zulk" asks for the module configurator, which this
// program does not have.
void TMainForm::OpenMainWindow() {
  TSLDictionary* viewInfo = ViewInfo();
  // With -NoForm no window opens, so IdleStep watches the script count instead of the window list.
  if (commandLine_.Has("NoForm") || !viewInfo->NameExists("Name")) return;
  if (viewInfo->GetStringWithName("Name") == "Zulk") {
    DebugWarning("The module configurator window is not available");
    return;
  }
  const std::string caption =
      viewInfo->NameExists("DravonethCaption") ? viewInfo->GetStringWithName("DravonethCaption") : kDefaultCaption;
  std::string icon;
  if (viewInfo->NameExists("IconFile") && platform::IsRegularFile(viewInfo->GetStringWithName("IconFile")))
    icon = viewInfo->GetStringWithName("IconFile");
  // The result is ignored; the headless shell always returns false.
  ports_.shell.OpenModuleTreeWindow(caption, icon);
}

int TMainForm::ExpectedStartScripts() const {
  // Examples: -Script alone gives 2; -Script with -NoAuto gives 1; -NoAuto alone gives 0; no
  // options gives 1 (the auto script).
  return (commandLine_.Has("Script") ? 1 : 0) + (commandLine_.Has("NoAuto") ? 0 : 1);
}

// Only msIdle, msServer and a still-pending device wait on mainSignal_. The start and login states
// return without waiting, after setting mainState_ for the next step.
void TMainForm::MainStep(TMxTask& task) {
  switch (mainState_) {
    case msStart:
      try {
        StartStep();
      } catch (const std::exception& e) {
        // Without this the main task would stop and the program never close.
        DebugError(e.what());
        ports_.notifier.Message(e.what(), MsgKind::Error);
        // Falling to idle lets IdleStep close the program in the usual way.
        mainState_ = msIdle;
      }
      break;
    case msIdle:
      IdleStep(task);
      break;
    case msServer:
      // Called on every wake-up in the server state, not only once.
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
        // A failed login or wait forgets the device being waited on.
        currentDevice_ = nullptr;
        mainState_ = msIdle;
      }
      break;
    // Any other value of the byte-sized mainState_ falls back to idle.
    default:
      mainState_ = msIdle;
      break;
  }
}

void TMainForm::LoginStep() {
  // Raised errors are caught by MainStep, which returns to idle.
  if (devices_ == nullptr) throw Exception("TMainForm.Login: no device manager");
  IDevice* device = nullptr;
  if (mainState_ == msDialogLogin) {
    const TLoginChoice& c = loginChoice_;
    // Uses the choice that RequestLogin and the dialog filled in. An empty portName gives the
    // caption "<name> offline", otherwise "<name> on <port>".
    device = &devices_->CreateDevice(c.internalName, c.profileName);
    device->SetProperty("PortName", c.portName);
    device->SetProperty("DeviceType", c.deviceTypeName);
    device->SetProperty("DefaultDravoneth", c.dravoneth);
    // Only a password equal to kDeveloperWord gives the DEVELOPER user.
    device->SetProperty("UserName", c.password == kDeveloperWord ? "DEVELOPER" : "USER");
    device->SetTreeCaption(c.displayName + (c.portName.empty() ? " offline" : " on " + c.portName));
  } else if (mainState_ == msAutoLogin) {
    const TAutoLogin& autoLogin = configuration_->AutoLogin();
    // Auto login always creates "Box1" and overrides the port only when one is configured. The
    // caption reads PortName back, so it shows whatever port the device then has.
    device = &devices_->CreateDevice("Box1", autoLogin.profile);
    if (!autoLogin.comPort.empty()) device->SetProperty("PortName", autoLogin.comPort);
    device->SetProperty("UserName", "USER");
    const std::string port = device->GetProperty("PortName");
    device->SetTreeCaption(port.empty() ? "Box1 offline" : "Box1 on " + port);
  } else {
    // A module request sets the port even when it is empty and leaves the tree caption as it is.
    device = &devices_->CreateDevice(moduleRequest_.device, moduleRequest_.profile);
    device->SetProperty("PortName", moduleRequest_.port);
    device->SetProperty("UserName", "USER");
  }
  StartDevice(*device);
  mainState_ = msWaitDevice;
}

void TMainForm::StartDevice(IDevice& device) {
  // currentDevice_ is set before StartupServices, so an event raised during startup is already
  // recognised by DeviceEvent.
  device.CreateServices();
  currentDevice_ = &device;
  device.StartupServices([this](IDevice& d) { DeviceEvent(d); });
}

void TMainForm::DeviceEvent(IDevice& device) {
  // Events from other devices are ignored.
  if (&device == currentDevice_) mainSignal_->SetState(true);
}

void TMainForm::WaitDeviceStep(TMxTask& task) {
  IDevice* device = currentDevice_;
  if (device == nullptr) {
    mainState_ = msIdle;
    return;
  }
  // Started keeps the device and error removes it from the manager; any other state waits for the
  // next event.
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
  // Without a device manager the name is BOX1.
  return ChooseDeviceName(devices_ != nullptr ? devices_->DeviceNames() : std::vector<std::string>{});
}

void TMainForm::RequestLogin() {
  // Ignored unless idle with a dialog connected, so only one login runs at a time.
  if (mainState_ != msIdle || loginDialog_ == nullptr) return;
  const std::string name = NextDeviceName();
  // The choice is reset each time; only the names are prefilled with the next free BOXn.
  loginChoice_ = TLoginChoice{};
  loginChoice_.internalName = name;
  loginChoice_.displayName = name;
  // When Execute returns false the state stays idle; the signal is set either way.
  if (loginDialog_->Execute(loginChoice_)) mainState_ = msDialogLogin;
  mainSignal_->SetState(true);
}

void TMainForm::RequestModuleDevice(const std::string& port, const std::string& profile) {
  // Port and profile are stored even when the request is then ignored because the form is not
  // idle.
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
      // Auto login runs LoginStep's msAutoLogin branch on the next step.
      mainState_ = configuration_->AutoLogin().enabled ? msAutoLogin : msIdle;
      break;
    case smClient:
      DebugInfo("Started as CLIENT");
      program_.talkServerDomain = TRemoteMessaging::kClientDomain;
      // The second argument, if any, goes to StartClient; otherwise an empty string does.
      Manager<TRemoteMessaging>("remote messaging")
          .StartClient(program_.args.size() > 1 ? program_.args[1] : std::string());
      FillLoginDialog();
      mainState_ = msIdle;
      break;
    case smServer:
      ports_.shell.ShowDebugWindow();
      DebugInfo("Started as SERVER");
      mainState_ = msServer;
      // A server that cannot listen (the port taken) stays up with the
      // reason in its debug window, where whoever started it looks.
      try {
        Manager<TRemoteMessaging>("remote messaging").StartServer();
      } catch (const std::exception& e) {
        DebugError(e.what());
      }
      break;
    case smDevelop:
      DebugInfo("Started as DEVELOP");
      FillLoginDialog();
      mainState_ = msIdle;
      break;
  }
}

void TMainForm::FillLoginDialog() {
  loginModel_.Fill(*ProgramRegistry().GetDirKey("Login"));
}

void TMainForm::IdleStep(TMxTask& task) {
  // Headless: closes once every expected start script has been counted and no script task is
  // running. With windows: closes when none is left, which includes a program that never opened
  // one.
  if (commandLine_.Has("NoForm")) {
    if (startScriptCount_ == ExpectedStartScripts() && RunningScripts() == 0) CloseMainForm();
  } else if (windowList_.empty()) {
    CloseMainForm();
  }
  // Waits even after CloseMainForm, because closing_ turns any later close into a no-op.
  WaitOnMainSignal(task);
}

void TMainForm::WaitOnMainSignal(TMxTask& task) {
  // Cleared before the wait so the task sleeps until the next SetState(true).
  mainSignal_->SetState(false);
  task.WaitFor(*mainSignal_, kMxInfinite);
}

// A pooled script object that no container took lives until here, at most
// about a second; the end of a script task brings this on at the next turn.
void TMainForm::HousekeepingStep(TMxTask& task) {
  drainSignal_->SetState(false);
  // Find, not Need: without a RefObj manager there is nothing to drain.
  if (TRefObjManager* refObjects = program_.services.Find<TRefObjManager>()) refObjects->DrainPool();
  // Wakes after 1000 or as soon as ScriptsChanged sets drainSignal_.
  task.WaitFor(*drainSignal_, 1000);
}
