#pragma once
// The windows the main form opens, and its message boxes, with Qt.
#include <QMainWindow>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

#include "app/ports/UiPorts.h"

class TMainForm;
class TDebugWindow;
class TFilterEditor;
class TProgramViewer;
class TCommTestForm;

class TQtNotifier final : public IUserNotifier {
 public:
  // Non-modal: a box raised inside a task step must not stop the tasks.
  void Message(std::string_view text, MsgKind kind) override;
  void Beep() override;
};

class TQtShell;

// The module tree window: the engineer's main window. Closing the last one
// ends the program.
class TModuleTreeWindow final : public QMainWindow, public IAppWindow {
 public:
  TModuleTreeWindow(TMainForm& form, TQtShell& shell, const std::string& caption);
  std::string Caption() const override;
  void ShowWindow() override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  TMainForm& form_;
};

class TQtShell final : public IAppShell {
 public:
  TQtShell();
  ~TQtShell() override;
  void SetMainForm(TMainForm& form) { form_ = &form; }
  // After the main form's creation: the hidden tool windows; the debug
  // window becomes the debug log's memo.
  void CreateToolWindows();
  bool OpenModuleTreeWindow(const std::string& caption, const std::string& iconFile) override;
  void ShowDebugWindow() override;
  void ShowInfoWindow();
  void ShowCommWindow();
  void ShowToolWindow(const std::string& caption) override;
  bool HasToolWindow(const std::string& caption) const;
  void ShowServerForm(const std::string& caption) override;
  void CloseAll();

 private:
  TMainForm* form_ = nullptr;
  QPointer<QWidget> serverForm_;
  std::vector<QPointer<TModuleTreeWindow>> treeWindows_;  // they free themselves on close
  std::unique_ptr<TFilterEditor> filterEditor_;
  std::unique_ptr<TProgramViewer> infoWindow_;
  std::unique_ptr<TDebugWindow> debugWindow_;
  std::unique_ptr<TCommTestForm> commWindow_;
};
