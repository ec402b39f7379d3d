#pragma once
// What the script language core knows of script tasks: the caller-visible
// face of a task and the factory the storage manager keeps, so that the core
// can hand out tasks without depending on the host layer that runs them.
#include <cstdint>
#include <functional>
#include <string>

#include "script/SLRef.h"

class TSLArray;
class TSLBlock;
class TSLContext;
class TSLContextImplementation;
class TSLObject;
class TScriptDebuggerInterface;

class TScriptTaskInterface {
 public:
  using TTaskEvent = std::function<void(TScriptTaskInterface&)>;

  virtual ~TScriptTaskInterface() = default;

  // Called with the task when it has finished, failed or been aborted.
  TTaskEvent OnFinish;
  // Called with the task at the beginning of its first step.
  TTaskEvent OnStart;
  // False after a normal end, true after an error or an abort.
  bool Failed = false;

  virtual TSLBlock* GetBlock() const = 0;
  virtual void SetBlock(TSLBlock* block) = 0;
  virtual TSLContextImplementation* GetContext() const = 0;
  virtual void SetContext(TSLContextImplementation* context) = 0;
  virtual bool GetAutoFree() const = 0;
  virtual void SetAutoFree(bool flag) = 0;
  virtual bool GetDebug() const = 0;
  virtual void SetDebug(bool flag) = 0;
  virtual const std::string& GetErrorMessage() const = 0;
  virtual bool IsRunning() const = 0;
  virtual uint32_t GetID() const = 0;
  // None until a debugged start.
  virtual TScriptDebuggerInterface* GetDebugger() const = 0;
  virtual void Clear() = 0;
  virtual void PushParameter(TSLObject* object) = 0;
  virtual TSLObject* PopResult() = 0;
  virtual void LoadFromStorage(const std::string& name) = 0;
  virtual void Start() = 0;
  virtual void Abort() = 0;
  virtual void ContinueHandler(TSLContext& context, intptr_t argument) = 0;
};

class TScriptTaskFactoryInterface {
 public:
  virtual ~TScriptTaskFactoryInterface() = default;
  // A new idle task; its creator owns it (or sets auto-free before Start).
  virtual TScriptTaskInterface* CreateScriptTask() = 0;
};
