/*
 * Runs the program with windows. It builds the QApplication, Qt loop, shell and main form on the
 * stack, wires the creation and start-up failure hooks, and hands control to RunProgram. After
 * that it removes the script dialogs and closes the shell's windows.
 */
#include "ui/QtProgram.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <clocale>

#include "app/ProgramRunner.h"
#include "platform/TerminationSignals.h"
#include "ui/DeviceLoginDialog.h"
#include "ui/LogWindow.h"
#include "ui/QtClipboard.h"
#include "ui/QtMainLoop.h"
#include "ui/QtScriptDialogs.h"
#include "ui/QtShell.h"

int RunQtProgram(char* argv0, const std::vector<std::string>& args, const std::string& executablePath) {
  platform::TerminationSignals termination;
  // Only argv[0]: Qt must never interpret or strip the program's own options.
  int qtArgc = 1;
  char* qtArgv[] = {argv0, nullptr};
  QApplication app(qtArgc, qtArgv);
  std::setlocale(LC_NUMERIC, "C");  // QApplication set the user's locale
  QApplication::setQuitOnLastWindowClosed(false);  // the main form decides

  TQtNotifier notifier;
  TQtShell shell;
  TQtLogWindowFactory logWindows;
  TMainForm* form = nullptr;
  // form stays null until the main form exists below, so a termination close that comes earlier
  // does nothing.
  TQtMainLoop loop(&termination, [&form] {
    if (form != nullptr) form->CloseMainForm();
  });
  TQtClipboard clipboard;
  TMainForm mainForm({loop, notifier, shell, logWindows, &clipboard}, args, executablePath);
  form = &mainForm;
  shell.SetMainForm(mainForm);
  TDeviceLoginDialog loginDialog(mainForm.LoginModel());
  mainForm.SetLoginDialog(&loginDialog);

  TProgramHooks hooks;
  hooks.created = [&loop, &shell](TMainForm& f) {
    loop.AttachScheduler(f.MainScheduler());
    shell.CreateToolWindows();
  };
  hooks.startupFailed = [](const std::string& text) {
    const QString platform = QGuiApplication::platformName();
    // On these platforms no modal box is shown, as nobody could dismiss it.
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) return;
    QMessageBox::critical(nullptr, QStringLiteral("Dravoneth"), QString::fromLatin1(text.c_str()));
  };
  InstallQtScriptDialogs();
  const int status = RunProgram(mainForm, loop, notifier, hooks);
  RemoveQtScriptDialogs();
  shell.CloseAll();
  return status;
}
