/*
 * Installs the script language as three subsystems. Storage builds the reference-object manager
 * and the storage manager, with its search paths and plugins, and then announces every host script
 * class. Tasks takes that storage manager, builds the task manager and factory, and makes the
 * manager the program's script starter. Forms provides the event dispatcher. Release and the
 * destructors undo these steps, and each global hook is cleared only while it still points at this
 * subsystem's object.
 */
#include "script/host/ScriptSubsystems.h"

#include "app/log/DebugLog.h"
#include "app/registry/ObjectRegistry.h"
#include "platform/ProgramPath.h"
#include "script/ArchiveStorage.h"
#include "script/ClipboardStorage.h"
#include "script/FileStorage.h"
#include "script/RefObj.h"
#include "script/StorageManager.h"
#include "script/host/ArchiveManagerScriptClass.h"
#include "script/host/EventDispatcher.h"
#include "script/host/EventDispatcherScriptClass.h"
#include "script/host/FileDialogScriptClass.h"
#include "script/host/FormScriptClass.h"
#include "script/host/HostWait.h"
#include "script/host/LogFileScriptClass.h"
#include "script/host/LogMemoScriptClass.h"
#include "script/host/ScriptStarter.h"
#include "script/host/ScriptTask.h"
#include "script/host/ScriptTaskManager.h"
#include "script/host/StorageObjectManagerScriptClass.h"
#include "script/host/PrintScriptClass.h"
#include "script/host/TimerScriptClass.h"

TScriptStorageSubsystem::~TScriptStorageSubsystem() {
  // The storage manager goes before the pool is drained, so the drain also frees what it let go.
  // The runtime's hook is cleared only if it still names this manager.
  storage_.reset();
  if (refObjManager_) {
    refObjManager_->DrainPool();
    if (&slruntime::RefObjManager() == refObjManager_.get()) slruntime::SetRefObjManager(nullptr);
    refObjManager_.reset();
  }
}

TScriptStorageSubsystem::TScriptStorageSubsystem() = default;

void TScriptStorageSubsystem::OfferScriptClasses(TScriptClassOffers& offers) {
  offers.Offer<TArchiveManagerScriptClass>("ArchiveManager");
  offers.Offer<TLogFileScriptClass>("LogFile");
  offers.Offer<TLogMemoScriptClass>("LogMemo");
  offers.Offer<TStorageObjectManagerScriptClass>("StorageObjectManager");
  offers.Offer<TTimerScriptClass>("Timer");
  offers.Offer<TPrintScriptClass>("PrintService");
}

void TScriptStorageSubsystem::Install(TProgramContext& program) {
  refObjManager_ = std::make_unique<TRefObjManager>();
  // It is set as the runtime's manager before the storage manager and its plugins are made.
  slruntime::SetRefObjManager(refObjManager_.get());
  Provide(program, refObjManager_.get());

  program.programDir = platform::ProgramDirOf(program.executablePath);
  const std::string& programDir = program.programDir;
  storage_ = std::make_unique<TStorageManager>(programDir);
  storage_->SetWarningSink([](const std::string& text) { DebugWarning(text); });
  program.services.Need<TObjectRegistryManager>(Name(), "object registry")
      .RegisterObject(storage_.get(), "StorageManager", "StorageManager", 1, 0);
  // Each name ends in a backslash, so it appends directly to the program directory.
  for (const char* dir : {"Archives\\", "Packages\\", "PackInst\\", "Packages\\CurveCreator\\", "UnitService\\",
                          "ParTrees\\", "Firmware\\", "Actuators\\"})
    storage_->AddSearchPath(programDir + dir);
  storage_->RegisterPlugin(std::make_unique<TFileStoragePlugin>(*storage_), true);
  storage_->RegisterPlugin(std::make_unique<TArchiveStoragePlugin>(*storage_), true);
  // This is the program's clipboard when it brings one, else this subsystem's memory clipboard.
  // That member is declared before storage_, so it outlives the storage manager.
  storage_->RegisterPlugin(
      std::make_unique<TClipboardStoragePlugin>(*storage_, program.clipboard ? *program.clipboard : clipboard_), false);
  Provide(program, storage_.get());
  // This runs last, once the storage manager has been provided.
  program.scriptClasses.Announce(program.HostEnvironment());
}

TScriptTaskSubsystem::TScriptTaskSubsystem() = default;
TScriptTaskSubsystem::~TScriptTaskSubsystem() { Release(); }

void TScriptTaskSubsystem::Install(TProgramContext& program) {
  program_ = &program;
  TStorageManager& storage = program.services.Need<TStorageManager>(Name(), "storage manager");
  manager_ = std::make_unique<TScriptTaskManager>(storage);
  factory_ = std::make_unique<TScriptTaskFactory>(storage, manager_.get());
  storage.SetScriptTaskFactory(factory_.get());
  // The lambda captures program by reference, so the program context must outlive the task
  // manager.
  manager_->SetOnScriptsChanged([&program] {
    if (program.scriptsChanged) program.scriptsChanged();
  });
  SetProgramScriptStarter(manager_.get());
  const TProgramServices* services = &program.services;
  // The lookup asks the services on each call rather than holding the manager itself.
  THostWait::SetTaskManagerLookup([services] { return services->Find<TScriptTaskManager>(); });
  Provide(program, manager_.get());
}

void TScriptTaskSubsystem::Release() {
  // Without a manager (never installed, or already released) nothing is done, so the destructor's
  // call after an explicit Release is harmless.
  if (!manager_) return;
  if (ProgramScriptStarter() == manager_.get()) SetProgramScriptStarter(nullptr);
  THostWait::SetTaskManagerLookup(nullptr);
  Withdraw();
  TRefObjManager* refObjects = program_->services.Find<TRefObjManager>();
  // Ended self-freeing tasks wait in the pool; the manager frees the rest.
  if (refObjects != nullptr) refObjects->DrainPool();
  manager_.reset();
  if (refObjects != nullptr) refObjects->DrainPool();  // what the freed tasks let go
  // The storage manager forgets the factory before the factory is freed, so it never keeps a
  // dangling pointer.
  if (TStorageManager* storage = program_->services.Find<TStorageManager>()) storage->SetScriptTaskFactory(nullptr);
  factory_.reset();
}

TScriptFormSubsystem::TScriptFormSubsystem() = default;
TScriptFormSubsystem::~TScriptFormSubsystem() { Withdraw(); }

void TScriptFormSubsystem::OfferScriptClasses(TScriptClassOffers& offers) {
  offers.Offer<TFileDialogScriptClass>("FileDialog");
  offers.Offer<TFormScriptClass>("Form");
  offers.Offer<TEventDispatcherScriptClass>("EventDispatcher");
}

void TScriptFormSubsystem::Install(TProgramContext& program) {
  // The program has one dispatcher, provided to the other subsystems; the destructor withdraws it
  // again.
  dispatcher_ = std::make_unique<TEventDispatcher>();
  Provide(program, dispatcher_.get());
}
