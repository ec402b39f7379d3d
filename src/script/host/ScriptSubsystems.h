#pragma once
// The script language as the program installs it: the reference-object
// manager and the storage manager with its search directories and plugins
// (which then announces every subsystem's host script classes), and the
// script task manager with its task factory.
#include <memory>

#include "app/install/Subsystem.h"
#include "script/Clipboard.h"

class TEventDispatcher;
class TRefObjManager;
class TScriptTaskFactory;
class TScriptTaskManager;
class TStorageManager;

class TScriptStorageSubsystem final : public TSubsystem {
 public:
  TScriptStorageSubsystem();
  ~TScriptStorageSubsystem() override;
  const char* Name() const override { return "ScriptStorage"; }
  void OfferScriptClasses(TScriptClassOffers& offers) override;
  void Install(TProgramContext& program) override;

 private:
  std::unique_ptr<TRefObjManager> refObjManager_;
  TMemoryClipboard clipboard_;  // when the program brings none
  std::unique_ptr<TStorageManager> storage_;
};

class TScriptTaskSubsystem final : public TSubsystem {
 public:
  TScriptTaskSubsystem();
  ~TScriptTaskSubsystem() override;
  const char* Name() const override { return "ScriptTasks"; }
  void Install(TProgramContext& program) override;
  // Scripts go first: their host objects hold talk actors, devices, log
  // windows and serial channels, which must still be there when they go.
  void Release() override;

 private:
  TProgramContext* program_ = nullptr;
  std::unique_ptr<TScriptTaskManager> manager_;
  std::unique_ptr<TScriptTaskFactory> factory_;
};

// The windows scripts build ("Form", "FileDialog") and the program's one
// event dispatcher that takes their events to the scripts ("EventDispatcher").
class TScriptFormSubsystem final : public TSubsystem {
 public:
  TScriptFormSubsystem();
  ~TScriptFormSubsystem() override;
  const char* Name() const override { return "ScriptForms"; }
  void OfferScriptClasses(TScriptClassOffers& offers) override;
  void Install(TProgramContext& program) override;

 private:
  std::unique_ptr<TEventDispatcher> dispatcher_;
};
