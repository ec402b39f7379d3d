#pragma once
// Starting a script task on behalf of a device service (the status service's
// firmware download). The script task manager implements it; the service
// knows only what it hands over: the script's storage name, one string
// parameter, the entries of the task's user dictionary, the debug flag, and
// a notification for the end of the task.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

struct TScriptStart {
  std::string ScriptName;  // a storage name, e.g. "PackInst\Load.sct"
  // When set, this object text of a block runs instead of a stored script
  // (ScriptName then only names it in messages).
  std::string ScriptText;
  std::string Parameter;   // pushed as the task's parameter object (a string)
  std::vector<std::pair<std::string, std::string>> UserDictionary;  // name → string
  bool Debug = false;      // run under the script debugger
  // Called on the main scheduler once the task has finished, failed or been
  // aborted; failed and the task's error message say which.
  std::function<void(bool failed, const std::string& message)> OnEnd;
};

class IScriptStarter {
 public:
  virtual ~IScriptStarter() = default;
  // Loads the script, starts a task that frees itself at its end and returns
  // a ticket for it. Raises when the task cannot be made or the script not
  // loaded (nothing runs then and OnEnd is never called).
  virtual uint64_t StartScript(TScriptStart start) = 0;
  // Drops the end notification of a started task: its requester is going.
  // An unknown or ended ticket is ignored.
  virtual void Unbind(uint64_t ticket) = 0;
};

// The program's starter (the script task manager, set at start-up); nullptr
// before.
IScriptStarter* ProgramScriptStarter();
void SetProgramScriptStarter(IScriptStarter* starter);
