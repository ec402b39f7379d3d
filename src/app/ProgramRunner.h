#pragma once
// Start-up, main loop and shutdown of the program, the same with windows and
// without: FormCreate (a failure ends the program with status 1 and its text
// on stderr), the loop until the main form closes, then the runtime's threads
// stop before the managers go.
#include <functional>
#include <string>
#include <vector>

#include "app/MainForm.h"

struct TProgramHooks {
  // After FormCreate succeeded: attach the loop to the main scheduler, create
  // the hidden windows.
  std::function<void(TMainForm&)> created;
  // Besides stderr, e.g. a modal box when there is a screen.
  std::function<void(const std::string&)> startupFailed;
};

int RunProgram(TMainForm& form, IMainLoopHost& loop, IUserNotifier& notifier, const TProgramHooks& hooks);

// The whole -NoForm program.
int RunHeadlessProgram(const std::vector<std::string>& args, const std::string& executablePath);
