#pragma once
// A script task runs one block in one interpreter context as a cooperative
// task on the main scheduler: one interpreter slice per step, parked on its
// signal while the script waits, so scripts run side by side with each other
// and with the rest of the program.
#include <cstdint>
#include <memory>
#include <string>

#include "runtime/MxTask.h"
#include "runtime/MxTaskControl.h"
#include "script/RefObj.h"
#include "script/SLArray.h"
#include "script/SLContextImpl.h"
#include "script/SLRef.h"
#include "script/ScriptTaskInterface.h"

class TStorageManager;
class TScriptTaskManager;
class TScriptDebugger;

class TScriptTask : public TScriptTaskInterface {
 public:
  enum TRunState : uint8_t {
    rsIdle = 0,
    rsStarting = 1,
    rsStartingDebug = 2,
    rsRun = 3,
    rsStepInto = 4,
    rsStepOver = 5,
    rsFinished = 6,
    rsFailed = 7,
  };

  // Registers with manager (when given) for its ID. Raises without a main
  // scheduler.
  TScriptTask(TStorageManager& storage, TScriptTaskManager* manager);
  ~TScriptTask() override;
  TScriptTask(const TScriptTask&) = delete;
  TScriptTask& operator=(const TScriptTask&) = delete;

  virtual const char* ClassName() const { return "TScriptTask"; }
  // Called by a manager that goes before this task: the task keeps its ID
  // and no longer calls the manager.
  void ForgetManager() { manager_ = nullptr; }

  TSLBlock* GetBlock() const override { return block_.get(); }
  void SetBlock(TSLBlock* block) override { block_ = TSLRef<TSLBlock>(block); }
  TSLContextImplementation* GetContext() const override { return context_.get(); }
  void SetContext(TSLContextImplementation* context) override;
  bool GetAutoFree() const override { return autoFree_; }
  void SetAutoFree(bool flag) override { autoFree_ = flag; }
  bool GetDebug() const override { return debug_; }
  void SetDebug(bool flag) override { debug_ = flag; }
  const std::string& GetErrorMessage() const override { return errorMessage_; }
  bool IsRunning() const override { return runState_ != rsIdle; }
  uint32_t GetID() const override { return id_; }
  TScriptDebuggerInterface* GetDebugger() const override;
  void Clear() override;
  void PushParameter(TSLObject* object) override;
  TSLObject* PopResult() override;
  void LoadFromStorage(const std::string& name) override;
  void Start() override;
  void Abort() override;
  void ContinueHandler(TSLContext& context, intptr_t argument) override;

  uint8_t RunState() const { return runState_; }
  // The debugger's commands: state 3 (Run), 4 (Step Into) or 5 (Step Over)
  // for a task stopped under the debugger or not yet started by its step;
  // false (nothing done) otherwise.
  bool DebugCommand(uint8_t runState);
  // The debugger when the task has one (a debugged start with a window).
  TScriptDebugger* Debugger() const { return debugger_.get(); }

 private:
  // The runtime task's step; every failure inside it is caught here.
  void Step(TMxTask& task);
  void ExecRun(uint8_t mode);
  void EndRun();
  void Fail(const std::string& what);
  // Leaves a failed or aborted context so that it can run again.
  void ResetContextAfterFailure();
  void CallHandler(TTaskEvent& handler, const char* which);
  // Starts under the debugger when a debugger window can be made; false
  // without windows, where a debugged run runs freely.
  bool StartDebugger();
  // The interpreter's report of the token a step stopped before.
  void DebugEvent(TSLObject* token);
  void ShowFailure();

  TStorageManager& storage_;
  TScriptTaskManager* manager_;
  TMxTaskPtr task_;
  uint8_t runState_ = rsIdle;
  TMxSignal signal_;
  TSLRef<TSLBlock> block_;
  TSLRef<TSLContextImplementation> context_;
  bool autoFree_ = false;
  bool debug_ = false;
  std::string errorMessage_;
  uint32_t id_ = 0;
  std::unique_ptr<TScriptDebugger> debugger_;
  // This run is under the debugger.
  bool debugging_ = false;
  // Where a debugged start goes after OnStart: a command given before the
  // first stop decides it, else the first step stops before the first token.
  uint8_t debugStartMode_ = rsStepInto;
  // The depth of the dictionary stack when the run started.
  int startDictionaryDepth_ = 0;
  // False once the task is destroyed: a step that called out (OnFinish may
  // free the task) must not touch it afterwards.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Frees one task when the autorelease pool releases it: a task that ends
// inside its own step goes at the next drain, not under its own feet.
class TAutoFree : public TRefObj {
 public:
  explicit TAutoFree(TScriptTaskInterface* task) : TRefObj(true), task_(task) {}
  const char* ClassName() const override { return "TAutoFree"; }

 protected:
  ~TAutoFree() override { delete task_; }

 private:
  TScriptTaskInterface* task_;
};

class TScriptTaskFactory : public TScriptTaskFactoryInterface {
 public:
  TScriptTaskFactory(TStorageManager& storage, TScriptTaskManager* manager) : storage_(storage), manager_(manager) {}
  TScriptTaskInterface* CreateScriptTask() override { return new TScriptTask(storage_, manager_); }

 private:
  TStorageManager& storage_;
  TScriptTaskManager* manager_;
};
