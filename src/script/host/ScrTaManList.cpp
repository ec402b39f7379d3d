/*
 * Builds the task manager window's rows from the script task manager and keeps them fresh. The
 * constructor starts a runtime task whose Step calls onRefresh and then waits on a signal for up
 * to kRefreshMs. A change handler on the manager sets that signal, so a task coming or going ends
 * the wait early. Rows and AbortTask read the manager afresh on each call. The destructor removes
 * the handler before releasing the task.
 */
#include "script/host/ScrTaManList.h"

#include "script/SLContextImpl.h"
#include "script/ScriptTaskInterface.h"
#include "script/host/ScriptTaskManager.h"

namespace {
constexpr int32_t kRefreshMs = 1000;
}

TScrTaManList::TScrTaManList(TScriptTaskManager& manager, IScrTaManQuestions& questions,
                             std::function<void()> onRefresh)
    : manager_(manager), questions_(questions), onRefresh_(std::move(onRefresh)), task_(new TMxTask()) {
  task_->OnExecute = [this](TMxTask& task) { Step(task); };
  task_->Start();
  // The handler is registered with this as its key; the destructor passes the same key to
  // RemoveChangeHandler.
  manager_.AddChangeHandler([this](TScriptTaskManager&, void*) { signal_.SetState(true); }, this);
}

TScrTaManList::~TScrTaManList() {
  manager_.RemoveChangeHandler(this);
  task_.reset();
}

void TScrTaManList::Step(TMxTask& task) {
  if (onRefresh_) onRefresh_();
  // The signal is cleared only after the refresh, so the next wait ends on a change signalled from
  // here on, or after one second.
  signal_.SetState(false);
  task.WaitFor(signal_, kRefreshMs);
}

std::string TScrTaManList::StateText(TSLContextState state) {
  switch (state) {
    case csIdle: return "Idle";
    case csRunning:
    // A suspended context shows as "Running", just as a running one does.
    case csSuspended: return "Running";
    case csWaiting: return "Waiting";
    case csContinued: return "Continuing";
    case csBreakpoint: return "Breakpoint";
    case csFinished: return "Finished";
    default: return "Unknown";
  }
}

std::vector<TScrTaManRow> TScrTaManList::Rows() const {
  std::vector<TScrTaManRow> rows;
  for (int i = 0; i < manager_.Count(); ++i) {
    TScriptTaskInterface* task = manager_.TaskAt(i);
    // Empty slots and tasks that are no longer running get no row.
    if (task == nullptr || !task->IsRunning()) continue;
    TScrTaManRow row;
    row.id = task->GetID();
    if (TSLContextImplementation* context = task->GetContext()) {
      row.scriptName = context->GetScriptName();
      row.state = StateText(context->GetState());
    } else {
      row.scriptName = "-- no context --";
      row.state = "-";
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

void TScrTaManList::AbortTask(std::optional<uint32_t> selectedID) {
  if (!selectedID || manager_.TaskWithID(*selectedID) == nullptr) {
    questions_.Beep();
    return;
  }
  if (!questions_.AskWarningYesNo(kAbortWarning)) return;
  // The question may have taken a while: the task may have gone meanwhile.
  if (TScriptTaskInterface* task = manager_.TaskWithID(*selectedID)) task->Abort();
}
