/*
 * Keeps the list of live script tasks, gives each new one an ID, tells registered change handlers
 * when the list changes, and starts scripts from a stored file or from inline text. Tasks enter
 * the list through Register and leave it through Unregister, and each of these calls NotifyChange.
 * StartScriptTask works in a fixed order: it creates the task through the storage manager, loads
 * it, fills its top dictionary and parameter, stores any end callback in pending_ under the task's
 * ID, and then starts the task. onScriptsChanged_ is called only after a start succeeds.
 */
#include "script/host/ScriptTaskManager.h"

#include <algorithm>
#include <exception>

#include "app/log/DebugLog.h"
#include "runtime/Exception.h"
#include "script/SLArray.h"
#include "script/SLContextImpl.h"
#include "script/SLDictionary.h"
#include "script/Scalars.h"
#include "script/ScriptTaskInterface.h"
#include "script/StorageManager.h"
#include "script/host/ScriptTask.h"

TScriptTaskManager::~TScriptTaskManager() {
  handlers_.clear();
  pending_.clear();
  onScriptsChanged_ = nullptr;
  // Walks from the back because deleting a task unregisters it and erases its entry, which keeps
  // the lower indices valid. Handlers were cleared above, so these removals notify no one.
  for (size_t i = tasks_.size(); i-- > 0;) {
    // Skips an index that has fallen past the end when freeing one task shrank the list by more
    // than one entry.
    if (i >= tasks_.size()) continue;
    TScriptTask* task = tasks_[i];
    // Tasks that do not free themselves stay alive; they are only detached from this manager.
    if (!task->GetAutoFree()) {
      task->ForgetManager();
      continue;
    }
    // Drops the end callback, which captures this manager and reads pending_, before the task
    // goes.
    task->OnFinish = nullptr;
    delete task;  // unregisters itself
  }
}

uint32_t TScriptTaskManager::Register(TScriptTask* task) {
  tasks_.push_back(task);
  NotifyChange();
  // lastID_ starts at 0 and is pre-incremented, so the first ID is 1. Handlers run before the ID
  // is returned.
  return ++lastID_;
}

void TScriptTaskManager::Unregister(TScriptTask* task) {
  const auto it = std::find(tasks_.begin(), tasks_.end(), task);
  // An unknown or already removed pointer is ignored and triggers no notification.
  if (it == tasks_.end()) return;
  tasks_.erase(it);
  NotifyChange();
}

TScriptTaskInterface* TScriptTaskManager::TaskAt(int index) const {
  if (index < 0 || index >= Count())
    throw Exception("TScriptTaskManager.TaskAt: index " + std::to_string(index) + " out of range");
  // With three tasks, only indices 0 to 2 pass; -1 or 3 raise.
  return tasks_[static_cast<size_t>(index)];
}

int TScriptTaskManager::IndexOf(const TScriptTaskInterface* task) const {
  const auto it = std::find(tasks_.begin(), tasks_.end(), task);
  return it == tasks_.end() ? -1 : static_cast<int>(it - tasks_.begin());
}

int TScriptTaskManager::RunningCount() const {
  return static_cast<int>(std::count_if(tasks_.begin(), tasks_.end(), [](auto* t) { return t->IsRunning(); }));
}

TScriptTaskInterface* TScriptTaskManager::TaskWithID(uint32_t id) const {
  for (TScriptTaskInterface* task : tasks_)
    if (task->GetID() == id) return task;
  return nullptr;
}

void TScriptTaskManager::AddChangeHandler(ChangeHandler handler, void* receiver) {
  handlers_.emplace_back(std::move(handler), receiver);
}

void TScriptTaskManager::RemoveChangeHandler(void* receiver) {
  const auto it =
      std::find_if(handlers_.begin(), handlers_.end(), [receiver](const auto& entry) { return entry.second == receiver; });
  // Only the first entry for the receiver goes, so a receiver added twice needs two calls.
  if (it != handlers_.end()) handlers_.erase(it);
}

void TScriptTaskManager::NotifyChange() {
  // A handler may remove itself or others: call a snapshot.
  const auto handlers = handlers_;
  for (const auto& [handler, receiver] : handlers) {
    try {
      // An exception from one handler is logged and the rest still run; only std::exception is
      // caught.
      handler(*this, receiver);
    } catch (const std::exception& e) {
      DebugError(std::string("TScriptTaskManager change handler: ") + e.what());
    }
  }
}

void TScriptTaskManager::ScriptsChanged() {
  if (onScriptsChanged_) onScriptsChanged_();
}

void TScriptTaskManager::RunFile(const std::string& fileName, bool debug,
                                 std::function<void(bool failed, const std::string& message)> onEnd) {
  TScriptStart start;
  start.ScriptName = fileName;
  start.Debug = debug;
  start.OnEnd = std::move(onEnd);
  // ScriptText stays empty, so the task loads from storage by name, and no parameter is pushed.
  StartScriptTask(start, false);
}

void TScriptTaskManager::LoadText(TScriptTaskInterface& task, const TScriptStart& start) {
  TSLRef<TSLObject> compiled(storage_.TextToObject(start.ScriptText));
  // Compiled text that is not a block is rejected before the task gets anything.
  auto* block = dynamic_cast<TSLBlock*>(compiled.get());
  if (block == nullptr) throw Exception("TScriptTaskManager.StartScript: '" + start.ScriptName + "' is no script");
  task.SetBlock(block);
  TSLRef<TSLContextImplementation> context = storage_.CreateContext(false);
  task.SetContext(context.get());
  context->SetScriptName(start.ScriptName);
}

uint64_t TScriptTaskManager::StartScript(TScriptStart start) { return StartScriptTask(start, true); }

uint64_t TScriptTaskManager::StartScriptTask(TScriptStart& start, bool withParameter) {
  TScriptTaskInterface* task = storage_.CreateScriptTask();
  // Any failure while loading or filling the task frees the half-built task and rethrows, so
  // nothing runs.
  try {
    task->SetDebug(start.Debug);
    if (start.ScriptText.empty()) {
      task->LoadFromStorage(start.ScriptName);
    } else {
      LoadText(*task, start);
    }
    TSLDictionary& top = task->GetContext()->CurrentDictionary();
    for (const auto& [name, value] : start.UserDictionary) {
      // Every user dictionary entry becomes a string variable in the task's top dictionary.
      TSLRef<TSLObject> text(new TSLString(false, value));
      top.SetObjWithName(name, text.get());
    }
    if (withParameter) {
      TSLRef<TSLObject> parameter(new TSLString(false, start.Parameter));
      task->PushParameter(parameter.get());
    }
  } catch (...) {
    delete task;
    throw;
  }
  // The ticket is the task's ID, widened to 64 bits.
  const uint64_t ticket = task->GetID();
  // Nothing is stored without a callback. A ticket missing from pending_ makes OnFinish do
  // nothing, which is also how Unbind silences it.
  if (start.OnEnd) pending_[ticket] = std::move(start.OnEnd);
  task->OnFinish = [this, ticket](TScriptTaskInterface& ended) {
    const auto it = pending_.find(ticket);
    if (it != pending_.end()) {
      // The callback is moved out and erased before it runs, so it fires at most once and may
      // itself call Unbind or StartScript.
      auto onEnd = std::move(it->second);
      pending_.erase(it);
      onEnd(ended.Failed, ended.GetErrorMessage());
    }
    // The end is announced once the task is in the pool (TaskEnded).
  };
  task->SetAutoFree(true);
  try {
    task->Start();
  } catch (...) {
    // If Start raises, the ticket's callback is dropped with the task, so onEnd never hears of it.
    pending_.erase(ticket);
    delete task;
    throw;
  }
  ScriptsChanged();
  return ticket;
}

// Only removes the end notification; the task itself keeps running.
void TScriptTaskManager::Unbind(uint64_t ticket) { pending_.erase(ticket); }
