#include "script/host/HostWait.h"

#include <string>
#include <unordered_map>

#include "app/log/DebugLog.h"
#include "script/SLContextImpl.h"
#include "script/host/ScriptTask.h"
#include "script/host/ScriptTaskManager.h"

namespace {

// The generation of the host wait each context waits for now. An entry lives
// only while its wait is pending, and the pending wait holds the context, so
// a context's address is never reused under an entry.
std::unordered_map<const TSLContext*, uint64_t>& CurrentWaits() {
  static std::unordered_map<const TSLContext*, uint64_t> waits;
  return waits;
}

std::function<TScriptTaskManager*()>& TaskManagerLookup() {
  static std::function<TScriptTaskManager*()> lookup;
  return lookup;
}

TScriptTaskManager* TaskManager() {
  const auto& lookup = TaskManagerLookup();
  return lookup ? lookup() : nullptr;
}

uint64_t NextGeneration() {
  static uint64_t generation = 0;
  return ++generation;
}

}  // namespace

THostWait::~THostWait() { Cancel(); }

void THostWait::SetTaskManagerLookup(std::function<TScriptTaskManager*()> lookup) {
  TaskManagerLookup() = std::move(lookup);
}

void THostWait::Begin(TContextInterface& context, int64_t timeoutMs) {
  TSLContext& target = context.Context();
  target.Wait(timeoutMs);  // raises when the context waits already: nothing remembered then
  Cancel();
  context_ = &target;
  generation_ = NextGeneration();
  CurrentWaits()[&target] = generation_;
  if (auto* impl = dynamic_cast<TSLContextImplementation*>(&target)) {
    ownerTask_ = impl->GetOwnerTask();
    if (TSLTokenizer* top = impl->TopTokenizer()) {
      tokenizer_ = top;
      token_ = top->HasCurrent() ? top->Current() : nullptr;
    }
  }
  // The owner of a context is always a script task (it sets itself).
  if (ownerTask_ != nullptr && TaskManager() != nullptr)
    taskID_ = static_cast<TScriptTask*>(ownerTask_)->GetID();
  if (taskID_ == 0) held_ = TSLRef<TSLContext>(&target);
}

void THostWait::Start(TContextInterface& context, const std::function<void()>& start, int64_t timeoutMs) {
  Cancel();
  starting_ = true;
  completedWhileStarting_ = false;
  try {
    start();
  } catch (...) {
    starting_ = false;
    throw;
  }
  starting_ = false;
  if (!completedWhileStarting_) Begin(context, timeoutMs);
}

bool THostWait::ContextAlive() const {
  if (held_) return true;
  TScriptTaskManager* manager = TaskManager();
  if (manager == nullptr) return false;
  TScriptTaskInterface* task = manager->TaskWithID(taskID_);
  return task != nullptr && task->GetContext() == context_;
}

bool THostWait::StillWaiting() const {
  if (!ContextAlive()) return false;
  const auto found = CurrentWaits().find(context_);
  if (found == CurrentWaits().end() || found->second != generation_) return false;  // a later host wait took over
  if (context_->GetState() != csWaiting) return false;  // timed out and went on, aborted or finished
  if (auto* impl = dynamic_cast<TSLContextImplementation*>(context_)) {
    if (impl->GetOwnerTask() != ownerTask_) return false;  // another task runs it now
    // Waiting, but for something else (after this wait timed out the script
    // went on to a wait that is not a host wait).
    TSLTokenizer* top = impl->TopTokenizer();
    if (top != tokenizer_) return false;
    if (top != nullptr && (top->HasCurrent() ? top->Current() : nullptr) != token_) return false;
  }
  return true;
}

bool THostWait::Complete(intptr_t argument) noexcept {
  if (starting_) {
    completedWhileStarting_ = true;
    return false;
  }
  if (!context_) return false;
  bool continued = false;
  try {
    if (StillWaiting()) {
      // Forgotten first: Continue may run code that frees this object.
      TSLRef<TSLContext> context(context_);
      Cancel();
      continued = true;
      context->Continue(argument);
    } else {
      Cancel();
    }
  } catch (const std::exception& e) {
    LogFailure(e.what());
  } catch (...) {
    LogFailure("unknown error");
  }
  return continued;
}

void THostWait::Cancel() noexcept {
  if (!context_) return;
  auto& waits = CurrentWaits();
  const auto found = waits.find(context_);
  if (found != waits.end() && found->second == generation_) waits.erase(found);
  context_ = nullptr;
  held_.reset();
  taskID_ = 0;
  ownerTask_ = nullptr;
  tokenizer_ = nullptr;
  token_ = nullptr;
}

void THostWait::LogFailure(const char* what) noexcept {
  try {
    DebugError(std::string("host method completion: ") + what);
  } catch (...) {
  }
}
