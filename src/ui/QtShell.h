#pragma once
// The windows the main form opens, and its message boxes, with Qt.
#include <QMainWindow>
#include <QPointer>
#include <QWidget>

#include "app/ports/UiPorts.h"

class TMainForm;

class TQtNotifier final : public IUserNotifier {
 public:
  // Non-modal: a box raised inside a task step must not stop the tasks.
  void Message(std::string_view text, MsgKind kind) override;
  void Beep() override;
};

// The module tree window: the engineer's main window. Closing the last one
// ends the program.
class TModuleTreeWindow final : public QMainWindow, public IAppWindow {
 public:
  TModuleTreeWindow(TMainForm& form, const std::string& caption);
  std::string Caption() const override;
  void ShowWindow() override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  TMainForm& form_;
};

class TQtShell final : public IAppShell {
 public:
  void SetMainForm(TMainForm& form) { form_ = &form; }
  bool OpenModuleTreeWindow(const std::string& caption, const std::string& iconFile) override;
  void ShowDebugWindow() override {}
  void ShowServerForm(const std::string& caption) override;
  void CloseAll();

 private:
  TMainForm* form_ = nullptr;
  QPointer<QWidget> serverForm_;
};
