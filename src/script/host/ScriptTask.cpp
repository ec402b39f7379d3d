#include "script/host/ScriptTask.h"

#include <algorithm>
#include <exception>

#include "app/log/DebugLog.h"
#include "runtime/Exception.h"
#include "script/DbgInfo.h"
#include "script/SLDialogs.h"
#include "script/SLInterpreter.h"
#include "script/SLScriptLogProcedure.h"
#include "script/StorageManager.h"
#include "script/host/ScriptDebugger.h"
#include "script/host/ScriptTaskManager.h"

namespace {
constexpr const char* kAborted = "script task aborted";
}

TScriptTask::TScriptTask(TStorageManager& storage, TScriptTaskManager* manager)
    : storage_(storage), manager_(manager), task_(new TMxTask()) {
  task_->SetPriority(2);
  task_->OnExecute = [this](TMxTask& task) { Step(task); };
  task_->Start();
  if (manager_ != nullptr) id_ = manager_->Register(this);
}

TScriptTask::~TScriptTask() {
  *alive_ = false;
  // Deferred by the scheduler when this runs inside the task's own step.
  task_.reset();
  debugger_.reset();
  Clear();
  if (manager_ != nullptr) manager_->Unregister(this);
}

void TScriptTask::SetContext(TSLContextImplementation* context) {
  if (context_ && context_->GetOwnerTask() == this) {
    context_->SetOwnerTask(nullptr);
    context_->SetOnContinue(nullptr);
  }
  context_ = TSLRef<TSLContextImplementation>(context);
  if (context_)
    context_->SetOnContinue([this](TSLContext& ctx, intptr_t argument) { ContinueHandler(ctx, argument); });
}

TScriptDebuggerInterface* TScriptTask::GetDebugger() const { return debugger_.get(); }

void TScriptTask::Clear() {
  SetContext(nullptr);
  block_.reset();
  errorMessage_.clear();
}

void TScriptTask::PushParameter(TSLObject* object) {
  if (!context_) throw Exception(std::string(ClassName()) + ".PushParameter: Context not initialized");
  context_->OperandStack().Push(object);
}

TSLObject* TScriptTask::PopResult() {
  if (!context_) throw Exception(std::string(ClassName()) + ".PopResult: Context not initialized");
  return context_->OperandStack().Pop(true);
}

void TScriptTask::LoadFromStorage(const std::string& name) {
  TSLRef<TSLStorageObject> stored = storage_.GetObject(name, kStorageRead, debug_);
  TSLObject* data = stored->GetData();
  auto* block = dynamic_cast<TSLBlock*>(data);
  if (block == nullptr)
    throw Exception(std::string(ClassName()) + ".LoadFromStorage: '" + name + "' does not hold a script");
  SetBlock(block);
  TSLRef<TSLContextImplementation> context = storage_.CreateContext(false);
  SetContext(context.get());
  context_->SetScriptName(name);
}

void TScriptTask::Start() {
  if (runState_ != rsIdle) throw Exception(std::string(ClassName()) + ".Start: script task not idle");
  if (!context_) throw Exception(std::string(ClassName()) + ".Start: Context not initialized");
  if (!block_) throw Exception(std::string(ClassName()) + ".Start: no script block");
  context_->PushBlock(block_.get());
  context_->ClearError();
  TSLDictionary& top = context_->CurrentDictionary();
  if (!top.NameExists("log")) {
    TSLRef<TSLObject> log(new TSLScriptLogProcedure(false, [](const std::string& text) { DebugInfo(text); }));
    top.SetObjWithName("log", log.get());
  }
  context_->SetOwnerTask(this);
  startDictionaryDepth_ = context_->DictionaryStack().Count();
  if (debug_) context_->SetDebugFlag(true);
  // Without a debugger window to command the steps a debugged run runs
  // freely; the debug flag still loads scripts with debug information.
  debugStartMode_ = rsStepInto;
  debugging_ = debug_ && StartDebugger();
  runState_ = debugging_ ? rsStartingDebug : rsStarting;
  signal_.SetState(true);
}

bool TScriptTask::StartDebugger() {
  if (!debugger_) {
    if (manager_ == nullptr || !manager_->DebuggerViewFactory()) return false;
    debugger_ = std::make_unique<TScriptDebugger>(storage_, manager_->DebuggerViewFactory());
  }
  debugger_->SetContext(context_.get());
  debugger_->Reset();
  // The script's source: by its name, else by the storage its block was
  // read from. The block itself is what a breakpoint search walks.
  TStorageIDManager& ids = storage_.IDs();
  const TDbgInfo* blockInfo = block_->GetDbgInfo();
  uint16_t id = ids.FindID(context_->GetScriptName());
  if (id == TStorageIDManager::kNotFound && blockInfo != nullptr) id = blockInfo->GetStorageID();
  if (id != 0 && id <= ids.Count()) {
    try {
      TSLObject* data = blockInfo != nullptr && blockInfo->GetStorageID() == id ? block_.get() : nullptr;
      debugger_->AddSource(ids.GetIDInfo(id), id, data);
    } catch (const std::exception&) {
      // A deleted ID: the script has no source to show.
    }
  }
  debugger_->EnableCommands();
  debugger_->SetTask(this);
  return true;
}

bool TScriptTask::DebugCommand(uint8_t runState) {
  if (!debugging_ || (runState != rsRun && runState != rsStepInto && runState != rsStepOver)) return false;
  if (runState_ == rsStartingDebug) {
    // OnStart is still to come: the command takes effect after it.
    debugStartMode_ = runState;
    return true;
  }
  if (runState_ != rsRun && runState_ != rsStepInto && runState_ != rsStepOver) return false;
  runState_ = runState;
  signal_.SetState(true);
  return true;
}

void TScriptTask::DebugEvent(TSLObject* token) {
  if (!debugger_) return;
  const TDbgInfo* info = token != nullptr ? token->GetDbgInfo() : nullptr;
  if (info != nullptr && info->GetTokPos() != 0)
    debugger_->ShowPosition(info->GetStorageID(), info->GetTokPos(), info->GetTokLength());
  else
    debugger_->PositionDone();
}

void TScriptTask::Abort() {
  switch (runState_) {
    case rsStarting:
    case rsStartingDebug:
    case rsRun:
    case rsStepInto:
    case rsStepOver:
      runState_ = rsFailed;
      errorMessage_ = kAborted;
      // Also when the context is busy: the step that sees state 7 ends the
      // run, and a stale set signal is cleared before the next idle wait.
      signal_.SetState(true);
      break;
    default:
      break;
  }
}

// May come from another thread (a port's reception), so it reads no run
// state: a wake-up outside a run only costs an idle step, which clears it.
void TScriptTask::ContinueHandler(TSLContext&, intptr_t) { signal_.SetState(true); }

void TScriptTask::Step(TMxTask& task) {
  const std::shared_ptr<bool> alive = alive_;
  try {
    switch (runState_) {
      case rsIdle:
        signal_.SetState(false);
        task.WaitFor(signal_, kMxInfinite);
        return;
      case rsStarting:
      case rsStartingDebug: {
        const uint8_t next = runState_ == rsStarting ? static_cast<uint8_t>(rsRun) : debugStartMode_;
        CallHandler(OnStart, "OnStart");
        if (!*alive) return;
        if (runState_ == rsStarting || runState_ == rsStartingDebug) runState_ = next;  // not aborted meanwhile
        return;
      }
      case rsRun:
      case rsStepInto:
      case rsStepOver:
        ExecRun(runState_);
        return;
      default:
        EndRun();
        return;
    }
  } catch (const std::exception& e) {
    if (*alive) Fail(e.what());
  } catch (...) {
    if (*alive) Fail("internal error");
  }
}

void TScriptTask::ExecRun(uint8_t mode) {
  TSLContextImplementation& context = *context_;
  if (context.GetState() == csBreakpoint) context.ResumeFromBreakpoint();
  if (task_->WaitResult() == wrTimeout && context.GetState() == csWaiting) {
    context.Resume(0);
    if (mode == rsStepInto && debugging_) debugger_->Stopped();
  }
  // Cleared before the slice: a Continue that arrives during it must wake the
  // task, not be lost.
  signal_.SetState(false);
  TSLInterpreter& interpreter = storage_.Interpreter();
  // The shared interpreter reports to the task whose context it runs, and
  // only during that task's slice.
  struct EventScope {
    TSLInterpreter* interpreter = nullptr;
    ~EventScope() {
      if (interpreter != nullptr) interpreter->SetDebugEvent(nullptr);
    }
  } scope;
  if (debugging_) {
    scope.interpreter = &interpreter;
    interpreter.SetDebugEvent([this](TSLObject* token) { DebugEvent(token); });
  }
  bool finished = false;
  switch (mode) {
    case rsRun:
      finished = interpreter.Run(context);
      break;
    case rsStepInto:
      finished = interpreter.StepInto(context);
      break;
    case rsStepOver:
      finished = interpreter.StepOver(context);
      break;
    default:
      throw Exception(std::string(ClassName()) + ".ExecRun: internal error");
  }
  if (runState_ == rsFailed) return;  // aborted during the slice: never reported as a success
  if (finished) {
    if (debugging_) debugger_->ScriptEnded();
    runState_ = rsFinished;
    return;
  }
  switch (context.GetState()) {
    case csRunning:
    case csBreakpoint:
      if (!debugging_ && context.GetState() == csBreakpoint) {
        // A breakpoint another task's debugger set in a shared script: with
        // no debugger to resume it this run would stop for ever.
        task_->WaitFor(signal_, 0);
        break;
      }
      task_->WaitFor(signal_, kMxInfinite);
      if (debugging_) debugger_->Stopped();
      break;
    case csWaiting: {
      const int64_t timeout = std::clamp<int64_t>(context.GetWaitTimeout(), 0, kMxInfinite);
      task_->WaitFor(signal_, static_cast<int32_t>(timeout));
      break;
    }
    case csContinued:
    case csSuspended:
      task_->WaitFor(signal_, 0);
      break;
    default:
      throw Exception("invalid interpreter state");
  }
}

void TScriptTask::Fail(const std::string& what) {
  if (runState_ == rsFailed && errorMessage_ == kAborted) return;  // the abort's own error
  std::string message = "Runtime error: internal error";
  try {
    if (context_) message = context_->FormatRuntimeError(what);
  } catch (const std::exception&) {
  }
  runState_ = rsFailed;
  errorMessage_ = message;
  DebugError(message);
  if (debugging_) ShowFailure();
  sldialogs::Beep();
}

void TScriptTask::ShowFailure() {
  try {
    TSLObject* token = context_ ? context_->ErrorToken() : nullptr;
    const TDbgInfo* info = token != nullptr ? token->GetDbgInfo() : nullptr;
    if (info != nullptr) {
      debugger_->ShowPosition(info->GetStorageID(), info->GetTokPos(), info->GetTokLength());
      debugger_->ShowStacks();
    }
    debugger_->ShowMessage(errorMessage_);
  } catch (const std::exception& e) {
    DebugError(std::string(ClassName()) + ".ShowFailure: " + e.what());
  }
}

void TScriptTask::ResetContextAfterFailure() {
  if (!context_) return;
  context_->ExecutionStack().Clear();
  context_->DictionaryStack().CutTo(startDictionaryDepth_);
  context_->SetState(csFinished);
}

void TScriptTask::EndRun() {
  const bool failed = runState_ == rsFailed;
  if (debugging_) {
    // The window shows how the run ended and takes no more commands.
    debugger_->ScriptEnded();
    if (failed) {
      if (errorMessage_ == kAborted) debugger_->ShowMessage(errorMessage_);
    } else {
      debugger_->ShowMessage("Script Finished!");
      debugger_->PositionDone();
    }
    debugging_ = false;
  }
  if (failed) ResetContextAfterFailure();
  Failed = failed;
  runState_ = rsIdle;
  const std::shared_ptr<bool> alive = alive_;
  CallHandler(OnFinish, "OnFinish");
  if (!*alive) return;  // freed by its own end notification
  if (autoFree_) {
    new TAutoFree(this);  // starts in the pool; the next drain frees the task
    if (manager_ != nullptr) manager_->TaskEnded();
    return;
  }
  signal_.SetState(false);
  task_->WaitFor(signal_, kMxInfinite);
}

void TScriptTask::CallHandler(TTaskEvent& handler, const char* which) {
  if (!handler) return;
  TTaskEvent call = handler;  // the handler may replace itself
  try {
    call(*this);
  } catch (const std::exception& e) {
    DebugError(std::string(ClassName()) + "." + which + ": " + e.what());
  } catch (...) {
    DebugError(std::string(ClassName()) + "." + which + ": unknown error");
  }
}
