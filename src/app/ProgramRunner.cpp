/*
 * Runs the program from start-up to exit status. Runtime error, info and unhandled-task messages
 * are routed into the debug log, then FormCreate, the created hook and the main loop run, and a
 * raise anywhere there gives status 1. Shutdown stops the worker threads and the timer queue
 * before FormDestroy, then unhooks the sinks. RunHeadlessProgram builds stderr ports and a loop
 * whose termination handler closes the form.
 */
#include "app/ProgramRunner.h"

#include <exception>
#include <string>

#include "app/HeadlessMainLoop.h"
#include "app/HeadlessUi.h"
#include "app/log/DebugLog.h"
#include "platform/Stderr.h"
#include "platform/TerminationSignals.h"
#include "runtime/MxRuntime.h"
#include "runtime/MxTimer.h"

int RunProgram(TMainForm& form, IMainLoopHost& loop, IUserNotifier& notifier, const TProgramHooks& hooks) {
  mxruntime::SetErrorSink([](std::string_view text) { DebugError(text); });
  mxruntime::SetInfoSink([](std::string_view text) { DebugInfo(text); });
  // The notifier is captured by reference; the sink is reset before return, while the notifier
  // still exists.
  mxruntime::SetUnhandledTaskExceptionSink([&notifier](std::string_view text) {
    DebugError(text);
    notifier.Message("Unhandled Exception in Task", MsgKind::Error);
  });
  int status;
  try {
    form.FormCreate();
    if (hooks.created) hooks.created(form);
    status = loop.Run();
  } catch (const std::exception& e) {
    platform::WriteStderrLine(OneLine(e.what()));
    if (hooks.startupFailed) hooks.startupFailed(e.what());
    status = 1;
  }
  // No thread of the runtime may outlive the objects its callbacks reach.
  form.StopWorkerThreads();
  TMxTimerQueue::Instance().Shutdown();
  form.FormDestroy();
  mxruntime::SetErrorSink(nullptr);
  mxruntime::SetInfoSink(nullptr);
  mxruntime::SetUnhandledTaskExceptionSink(nullptr);
  return status;
}

int RunHeadlessProgram(const std::vector<std::string>& args, const std::string& executablePath) {
  platform::TerminationSignals signals;
  THeadlessNotifier notifier;
  THeadlessShell shell;
  THeadlessLogWindowFactory logWindows;
  TStderrDebugSink debugSink;
  TMainForm* form = nullptr;
  // form stays null until mainForm exists, so a termination handled before then closes nothing.
  THeadlessMainLoop loop(&signals, [&form] {
    if (form != nullptr) form->CloseMainForm();
  });
  TMainForm mainForm({loop, notifier, shell, logWindows}, args, executablePath);
  form = &mainForm;
  TProgramHooks hooks;
  hooks.created = [&loop, &debugSink](TMainForm& f) {
    loop.AttachScheduler(f.MainScheduler());
    // Where the debug window would be created: earlier lines are dropped.
    f.DebugManager().SetOutputMemo(&debugSink);
  };
  return RunProgram(mainForm, loop, notifier, hooks);
}
