#pragma once
// The process-wide list of script tasks: numbers every task, tells its change
// handlers when a task comes or goes, and starts script files for the main
// window and for device services (IScriptStarter).
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "script/host/ScriptDebugger.h"
#include "script/host/ScriptStarter.h"

class TScriptTask;
class TScriptTaskInterface;
class TStorageManager;

class TScriptTaskManager : public IScriptStarter {
 public:
  using ChangeHandler = std::function<void(TScriptTaskManager&, void* receiver)>;

  // Starts come through storage's script task factory.
  explicit TScriptTaskManager(TStorageManager& storage) : storage_(storage) {}
  // Frees the self-freeing tasks still registered (their owner is the run
  // itself); drain the autorelease pool first, so that ended ones are gone.
  // A task with an owner (a device service's transfer task, say) may be
  // freed after the manager, when the program's devices go after its
  // scripts: it is let go of and no longer calls back.
  ~TScriptTaskManager() override;
  TScriptTaskManager(const TScriptTaskManager&) = delete;
  TScriptTaskManager& operator=(const TScriptTaskManager&) = delete;

  // Called by a task's constructor: the new task's ID (from 1, never reused).
  uint32_t Register(TScriptTask* task);
  // Called by a task's destructor.
  void Unregister(TScriptTask* task);
  // Called by a self-freeing task that has ended and waits in the pool to
  // be freed: the program is told, as for any end of a script, and drains
  // the pool at its next turn, so that what the run held (a serial line,
  // say) is let go at once.
  void TaskEnded() { ScriptsChanged(); }

  int Count() const { return static_cast<int>(tasks_.size()); }
  TScriptTaskInterface* TaskAt(int index) const;
  int IndexOf(const TScriptTaskInterface* task) const;
  int RunningCount() const;
  // The registered task with that ID, or nullptr.
  TScriptTaskInterface* TaskWithID(uint32_t id) const;

  // Called on registration and removal only, not on run-state changes.
  void AddChangeHandler(ChangeHandler handler, void* receiver);
  // Removes the first entry of that receiver.
  void RemoveChangeHandler(void* receiver);

  // Told whenever one of the scripts started here starts or ends (the main
  // window closes a headless program when none runs any more).
  void SetOnScriptsChanged(std::function<void()> hook) { onScriptsChanged_ = std::move(hook); }

  // Makes the window of a debugged task's debugger. Without one (no
  // windows) a debugged task runs without stopping, with debug information.
  void SetDebuggerViewFactory(TScrViewFactory factory) { viewFactory_ = std::move(factory); }
  const TScrViewFactory& DebuggerViewFactory() const { return viewFactory_; }

  // Starts a script file as a self-freeing task; a failure to load or start
  // raises and runs nothing. onEnd (may be empty) hears on the main
  // scheduler whether the task failed or was aborted, with its message.
  void RunFile(const std::string& fileName, bool debug,
               std::function<void(bool failed, const std::string& message)> onEnd = nullptr);

  uint64_t StartScript(TScriptStart start) override;
  void Unbind(uint64_t ticket) override;

 private:
  uint64_t StartScriptTask(TScriptStart& start, bool withParameter);
  void LoadText(TScriptTaskInterface& task, const TScriptStart& start);
  void NotifyChange();
  void ScriptsChanged();

  TStorageManager& storage_;
  std::vector<TScriptTask*> tasks_;
  std::vector<std::pair<ChangeHandler, void*>> handlers_;
  uint32_t lastID_ = 0;
  std::function<void()> onScriptsChanged_;
  TScrViewFactory viewFactory_;
  // Started through StartScript and not yet ended: ticket → end notification.
  std::map<uint64_t, std::function<void(bool, const std::string&)>> pending_;
};
