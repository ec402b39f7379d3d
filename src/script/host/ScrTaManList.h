#pragma once
// The script task manager window apart from its widgets: the rows of the
// running tasks, kept fresh by a runtime task that refreshes once a second
// and at once when a task comes or goes, and the abort of the selected task
// after the user's confirmation. The window in ui/ shows the rows.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "runtime/MxTask.h"
#include "runtime/MxTaskControl.h"
#include "script/SLContext.h"

class TScriptTaskManager;

// What the list asks of the user.
class IScrTaManQuestions {
 public:
  virtual ~IScrTaManQuestions() = default;
  // A warning with Yes and No; true for Yes.
  virtual bool AskWarningYesNo(const std::string& text) = 0;
  virtual void Beep() = 0;
};

struct TScrTaManRow {
  uint32_t id = 0;
  // The context's script name, or "-- no context --".
  std::string scriptName;
  // The context's state as text, or "-" without a context.
  std::string state;
};

class TScrTaManList {
 public:
  static constexpr const char* kCaption = "Script task manager";
  static constexpr const char* kAbortWarning =
      "WARNING: Terminating a script can cause undesired results including loss of data and program instability. "
      "Are you sure you want to terminate the script?";

  // onRefresh is called on every refresh (on the main scheduler); the
  // window reads Rows() there. Needs the main scheduler.
  TScrTaManList(TScriptTaskManager& manager, IScrTaManQuestions& questions, std::function<void()> onRefresh);
  ~TScrTaManList();
  TScrTaManList(const TScrTaManList&) = delete;
  TScrTaManList& operator=(const TScrTaManList&) = delete;

  // The running tasks, in the manager's order.
  std::vector<TScrTaManRow> Rows() const;
  static std::string StateText(TSLContextState state);

  // The "Abort task" button with the selected row's ID (none without a
  // selection): beeps when there is no such task, else asks and aborts on
  // Yes when the task is still there.
  void AbortTask(std::optional<uint32_t> selectedID);

 private:
  void Step(TMxTask& task);

  TScriptTaskManager& manager_;
  IScrTaManQuestions& questions_;
  std::function<void()> onRefresh_;
  TMxSignal signal_;
  TMxTaskPtr task_;
};
