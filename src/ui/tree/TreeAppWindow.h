#pragma once
// The module tree window with Qt: the engineer's main window. The tree of
// the program's model on the left, the selected item's view on the right,
// the commands for the selected item's device in menus and the tool bar.
// Several may be open on one model; the active one shows the main form's
// window and tool window lists under "&Window" and "&View". The rules live
// in TTreeAppForm; this class is the widgets and the dialogs.
#include <QAction>
#include <QIcon>
#include <QMainWindow>
#include <QMenu>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/model/TreeAppForm.h"
#include "app/ports/UiPorts.h"
#include "ui/tree/QtMenuInsertPoint.h"
#include "ui/tree/QtTreeControl.h"

class TMenuList;
class TModelManager;

// The picture of a model image index as the module tree draws it; a view
// that lists model items shows them with the same.
QIcon ModelImage(int index);

// What the window needs of the main form, so tests can stand in for it.
struct TTreeAppHost {
  TTreeAppHost(IUserNotifier& n, TMenuList& windows, TMenuList& tools)
      : notifier(n), windowMenu(windows), toolMenu(tools) {}
  IUserNotifier& notifier;
  TMenuList& windowMenu;  // "&Window": the open windows
  TMenuList& toolMenu;    // "&View": the tool windows
  std::function<void()> requestLogin;
  std::function<void()> openCommander;  // another module tree window
  std::function<void(const std::string& fileName, bool debug)> runScript;
  std::function<int()> unitSystem;
  std::function<void(int system)> setUnitSystem;
  std::function<TSelectedDeviceStatus(const std::string& device)> statusOf;  // may be empty: no status
  std::function<void(const std::string& device, std::function<void()> onRemoved)> logOut;
  IDeviceCommands* commands = nullptr;  // nullptr: the device commands stay disabled
  std::function<void(IAppWindow& window)> onClose;
};

class TTreeAppWindow final : public QMainWindow, public IAppWindow {
 public:
  static constexpr const char* kHomePage = "https://www.trivek.example/";

  TTreeAppWindow(TTreeAppHost host, const std::string& caption);
  ~TTreeAppWindow() override;

  // The tree shows model; the top node is selected.
  void Bind(TModelManager& model);

  std::string Caption() const override;
  void ShowWindow() override;

  TTreeAppForm& Form() { return *form_; }
  TQtTreeControl& Tree() { return *tree_; }
  QAction* Action(TTreeAppAction action) const;
  QAction& TreeToggle() const { return *treeToggle_; }
  QWidget& LeftPanel() const { return *leftPanel_; }
  QWidget& Panel() const { return *panel_; }
  QStatusBar& StatusBar1() const { return *statusBar_; }
  QToolBar& ToolBar() const { return *toolBar_; }
  QMenu& WindowMenu() const { return *windowMenu_; }
  QMenu& ViewMenu() const { return *viewMenu_; }

  // Which entries of the tool window list can be chosen (by their text).
  void ViewListAvailable(std::function<bool(const std::string& caption)> available);

  // The idle update: every action's enabled state, the view's first.
  void UpdateActions();
  // The window became active (true) or lost activation.
  void Activated(bool active);
  void ToggleTree();

  // The file dialogs; tests replace them. (caption, filter in the
  // "Text|*.ext|..." form, default extension, save) -> the file or nullopt.
  std::function<std::optional<std::string>(const QString& filter, const QString& defaultExt, bool save)> AskFile;
  // The platform shell's "open" of a web address; tests replace it, so that
  // no browser comes up.
  std::function<void(const QString& url)> OpenUrl;

 protected:
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QAction* MakeAction(TTreeAppAction id, const QString& text, int32_t tag = 0);
  void BuildMenus();
  void BuildToolBar();
  void Execute(TTreeAppAction id);
  void ExecuteOwn(TTreeAppAction id);
  void RunCommand(TTreeAppAction id, const std::string& file = "", bool debug = false);
  void ShowError(const std::exception& e);
  void CheckUnitSystem();
  void ReleaseLists();
  void LoginOnKey();
  std::optional<std::string> DefaultAskFile(const QString& filter, const QString& defaultExt, bool save);

  TTreeAppHost host_;
  std::unique_ptr<TTreeAppForm> form_;
  TQtImageList images_;
  QWidget* leftPanel_ = nullptr;
  QSplitter* splitter_ = nullptr;
  TQtTreeControl* tree_ = nullptr;
  QWidget* panel_ = nullptr;
  QStatusBar* statusBar_ = nullptr;
  QToolBar* toolBar_ = nullptr;
  QMenu* viewMenu_ = nullptr;
  QMenu* windowMenu_ = nullptr;
  QAction* treeToggle_ = nullptr;
  std::unique_ptr<TQtMenuInsertPoint> formList_;
  std::unique_ptr<TQtMenuInsertPoint> viewList_;
  std::map<TTreeAppAction, QAction*> actions_;
  std::map<QAction*, int32_t> tags_;  // every action a view may take first
  std::map<QAction*, TTreeAppAction> ids_;
  QTimer idle_;
  int leftWidth_ = 240;
  bool closed_ = false;
};
