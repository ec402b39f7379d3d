/*
 * Installs the shell's own subsystems: each Install builds its managers and registers them with
 * the program's services through Provide, so subsystems installed later can find them. The
 * destructors take the managers down in a set order. The configuration subsystem needs the storage
 * manager installed before it, and the scheduler subsystem needs the object registry; Need raises
 * when either is missing.
 */
#include "app/ShellSubsystems.h"

#include "app/log/LogWindowManager.h"
#include "app/ports/UiPorts.h"
#include "app/registry/CommandLine.h"
#include "app/registry/ObjectRegistry.h"
#include "app/registry/ProgramRegistry.h"
#include "runtime/MxBuffer.h"
#include "runtime/MxMessage.h"
#include "runtime/MxMessageDispatcher.h"
#include "runtime/MxRuntime.h"
#include "runtime/MxScheduler.h"
#include "script/SLDictionary.h"
#include "script/StorageManager.h"

TLogWindowSubsystem::~TLogWindowSubsystem() = default;

TLogWindowSubsystem::TLogWindowSubsystem() = default;

void TLogWindowSubsystem::Install(TProgramContext& program) {
  manager_ = std::make_unique<TLogWindowManager>(*program.logWindows);
  // The handlers capture the context by reference and check the callbacks each time they fire, so
  // window list callbacks set after Install still get the events. The context must outlive the
  // manager.
  manager_->OnOpen = [&program](IAppWindow& window) {
    if (program.windowOpened) program.windowOpened(window);
  };
  manager_->OnClose = [&program](IAppWindow& window) {
    if (program.windowClosed) program.windowClosed(window);
  };
  Provide(program, manager_.get());
}

TConfigurationSubsystem::~TConfigurationSubsystem() {
  // The directory pointers are cleared before their registries are reset, because the registries
  // own those directories.
  viewInfo_ = autoLoginInfo_ = viewConfig_ = nullptr;
  viewConfigRegistry_.reset();
  programRegistry_.reset();
}

TConfigurationSubsystem::TConfigurationSubsystem() = default;

void TConfigurationSubsystem::Install(TProgramContext& program) {
  TStorageManager& storage = program.services.Need<TStorageManager>(Name(), "storage manager");
  const TCommandLine* commandLine = program.services.Find<TCommandLine>();
  // Without a command line, or without an "INIFile" value on it, the registry loads "Orvatek.ini"
  // from the configuration archive.
  const std::string iniFile =
      commandLine != nullptr ? commandLine->Value("INIFile").value_or("Orvatek.ini") : "Orvatek.ini";
  programRegistry_ = std::make_unique<TProgramRegistry>(storage);
  programRegistry_->Load("archive://Archives\\Config\\" + iniFile);
  Provide(program, programRegistry_.get());
  viewInfo_ = programRegistry_->GetDirKey("ViewInfo");
  autoLoginInfo_ = programRegistry_->GetDirKey("AUTOLOGIN");
  // Reset first so that a repeated Install keeps nothing from an earlier one; only the keys
  // present in the AUTOLOGIN directory override the defaults.
  autoLogin_ = TAutoLogin{};
  if (autoLoginInfo_->NameExists("Auto")) autoLogin_.enabled = autoLoginInfo_->GetBooleanWithName("Auto");
  if (autoLoginInfo_->NameExists("Profile")) autoLogin_.profile = autoLoginInfo_->GetStringWithName("Profile");
  if (autoLoginInfo_->NameExists("ComPort")) autoLogin_.comPort = autoLoginInfo_->GetStringWithName("ComPort");

  viewConfigFile_ = program.programDir + "ViewConfig.ini";
  viewConfigRegistry_ = std::make_unique<TProgramRegistry>(storage);
  viewConfigRegistry_->Load(viewConfigFile_);
  viewConfig_ = viewConfigRegistry_->GetDirKey("ViewConfig");
}

TMainSchedulerSubsystem::~TMainSchedulerSubsystem() {
  // The global main scheduler is cleared only while it still points at this one, so a scheduler
  // set elsewhere is left in place.
  if (scheduler_ && mxruntime::MainScheduler() == scheduler_.get()) mxruntime::SetMainScheduler(nullptr);
}

TMainSchedulerSubsystem::TMainSchedulerSubsystem() = default;

void TMainSchedulerSubsystem::Install(TProgramContext& program) {
  scheduler_ = std::make_unique<TMxScheduler>();
  IMainLoopHost* loop = program.loop;
  // Wakes the main loop so that it runs tasks that became ready; the loop host is captured as a
  // pointer and must outlive the scheduler.
  scheduler_->SetWakeHook([loop] { loop->Wake(); });
  mxruntime::SetMainScheduler(scheduler_.get());
  program.services.Need<TObjectRegistryManager>(Name(), "object registry")
      .RegisterObject(scheduler_.get(), "MainScheduler", "MxScheduler", 1, 0);
  Provide(program, scheduler_.get());
}

TMessageSubsystem::~TMessageSubsystem() {
  // Messages go back to their pools before the pools go.
  dispatcher_.reset();
  messagePool_.reset();
  segmentPool_.reset();
}

TMessageSubsystem::TMessageSubsystem() = default;

void TMessageSubsystem::Install(TProgramContext&) {
  segmentPool_ = MxCreateBufferSegmentPool();
  messagePool_ = MxCreateMessagePool();
  // The dispatcher is created last and destroyed first (see the destructor), so its messages can
  // go back to pools that still exist.
  dispatcher_ = MxCreateMessageDispatcher();
}
