#pragma once
// The windows the main form opens, and its message boxes, with Qt.
#include <QPointer>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "app/ports/UiPorts.h"
#include "devices/modules/DeviceCommands.h"
#include "ui/tree/TreeAppWindow.h"

class TMainForm;
class TDebugWindow;
class TFilterEditor;
class TProgramViewer;
class TCommTestForm;
class TLoaderDemoForm;
class TScrTaManForm;

class TQtNotifier final : public IUserNotifier {
 public:
  // Non-modal: a box raised inside a task step must not stop the tasks.
  void Message(std::string_view text, MsgKind kind) override;
  void Beep() override;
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
  void ShowLoaderDemo();
  TLoaderDemoForm* LoaderDemo() const { return loaderDemo_.get(); }
  void ShowScriptTaskManager();
  void ShowToolWindow(const std::string& caption) override;
  bool HasToolWindow(const std::string& caption) const;
  void ShowServerForm(const std::string& caption) override;
  bool SelectEntries(const std::string& caption, const std::string& rootText,
                     const std::vector<std::pair<std::string, int>>& entries,
                     std::vector<std::string>& kept) override;
  void CloseAll();

 private:
  TMainForm* form_ = nullptr;
  TQtNotifier notifier_;
  std::unique_ptr<TServiceDeviceCommands> commands_;  // the windows' device commands and status
  QPointer<QWidget> serverForm_;
  std::vector<QPointer<TTreeAppWindow>> treeWindows_;  // they free themselves on close
  // "Com&mander" opens another window like the first.
  std::string caption_;
  std::string iconFile_;
  std::unique_ptr<TFilterEditor> filterEditor_;
  std::unique_ptr<TProgramViewer> infoWindow_;
  std::unique_ptr<TDebugWindow> debugWindow_;
  std::unique_ptr<TCommTestForm> commWindow_;
  std::unique_ptr<TLoaderDemoForm> loaderDemo_;
  std::unique_ptr<TScrTaManForm> scriptTaskWindow_;
};
