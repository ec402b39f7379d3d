#include "script/host/ScriptTask.h"

#include <algorithm>
#include <exception>

#include "app/DebugLog.h"
#include "runtime/Exception.h"
#include "script/SLInterpreter.h"
#include "script/SLLogProcedure.h"
#include "script/StorageManager.h"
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
    TSLRef<TSLObject> log(new TSLLogProcedure(false, [](const std::string& text) { DebugInfo(text); }));
    top.SetObjWithName("log", log.get());
  }
  context_->SetOwnerTask(this);
  startDictionaryDepth_ = context_->DictionaryStack().Count();
  // Without a debugger to command the steps, a debugged run runs freely; the
  // debug flag still loads scripts with debug information.
  runState_ = rsStarting;
  signal_.SetState(true);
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
        const uint8_t next = runState_ == rsStarting ? rsRun : rsStepInto;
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
  if (task_->WaitResult() == wrTimeout && context.GetState() == csWaiting) context.Resume(0);
  // Cleared before the slice: a Continue that arrives during it must wake the
  // task, not be lost.
  signal_.SetState(false);
  TSLInterpreter& interpreter = storage_.Interpreter();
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
    runState_ = rsFinished;
    return;
  }
  switch (context.GetState()) {
    case csRunning:
    case csBreakpoint:
      task_->WaitFor(signal_, kMxInfinite);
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
}

void TScriptTask::ResetContextAfterFailure() {
  if (!context_) return;
  context_->ExecutionStack().Clear();
  context_->DictionaryStack().CutTo(startDictionaryDepth_);
  context_->SetState(csFinished);
}

void TScriptTask::EndRun() {
  const bool failed = runState_ == rsFailed;
  if (failed) ResetContextAfterFailure();
  Failed = failed;
  runState_ = rsIdle;
  const std::shared_ptr<bool> alive = alive_;
  CallHandler(OnFinish, "OnFinish");
  if (!*alive) return;  // freed by its own end notification
  if (autoFree_) {
    new TAutoFree(this);  // starts in the pool; the next drain frees the task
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
