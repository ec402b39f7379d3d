#pragma once
// The program with windows: the Qt ports (loop, shell, notifier, log
// windows, clipboard, login dialog) around one main form. RunQtProgram is
// the whole program; tests and benchmarks hold a TQtProgram inside their
// own QApplication and drive its windows.
#include <memory>
#include <string>
#include <vector>

#include "app/ProgramRunner.h"
#include "ui/log/LogWindow.h"
#include "ui/shell/QtClipboard.h"
#include "ui/shell/QtMainLoop.h"
#include "ui/shell/QtShell.h"
#include "ui/tree/DeviceLoginDialog.h"

namespace platform {
class TerminationSignals;
}

class TQtProgram {
 public:
  // Needs a QApplication. termination may be null (no signal closes it).
  TQtProgram(const std::vector<std::string>& args, const std::string& executablePath,
             platform::TerminationSignals* termination);
  // The windows go before the main form's managers they show.
  ~TQtProgram();
  TQtProgram(const TQtProgram&) = delete;
  TQtProgram& operator=(const TQtProgram&) = delete;

  // Start-up, the loop until the main form closes, shutdown; the exit status.
  int Run();
  // Only start-up (raises on a failure): the caller pumps Qt's events itself.
  void Start();

  TMainForm& Form() { return form_; }
  TQtShell& Shell() { return shell_; }
  TQtMainLoop& Loop() { return loop_; }
  TDeviceLoginDialog& LoginDialog() { return loginDialog_; }

 private:
  TProgramHooks Hooks();

  TQtNotifier notifier_;
  TQtShell shell_;
  TQtLogWindowFactory logWindows_;
  TQtMainLoop loop_;
  TQtClipboard clipboard_;
  TMainForm form_;
  TDeviceLoginDialog loginDialog_;
  // DRAVONETH_DEBUG_STDERR set: the debug lines also go to stderr.
  std::unique_ptr<IDebugSink> debugTee_;
  bool started_ = false;
};

// The whole program with windows: QApplication, the Qt loop and shell.
int RunQtProgram(char* argv0, const std::vector<std::string>& args, const std::string& executablePath);
