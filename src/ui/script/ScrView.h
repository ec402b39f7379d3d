#pragma once
// The script debugger window: one page per source with the current
// position in bold, breakpoints in red and executed positions in grey; the
// commands Run (F9), Step Into (F7), Step Over (F8) and Toggle Break (F5) as
// buttons, popup entries and actions; five stack views switched in the
// "View" menu; the debugger's message in the status bar. It only shows the
// debugger model (TScrModel) and passes the commands on.
#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QTabWidget>
#include <QTextEdit>
#include <QTreeWidget>
#include <array>
#include <optional>
#include <vector>

#include "script/host/ScriptDebugger.h"

class TScrView final : public QMainWindow, public IScrView {
 public:
  enum TView { vOperandStack, vDictStack, vExeStack, vNameSpace, vVarView, kViewCount };

  explicit TScrView(TScriptDebugger& debugger);
  ~TScrView() override;

  void ModelChanged(TScrModel& model, uint8_t code) override;
  // A window that was shown stays with the last state of its run; its
  // commands stay disabled and closing it only closes it.
  bool DebuggerGone() override;
  // Frees the windows that outlived their debuggers (the program's end).
  static void CloseOrphans();

  QAction& RunAction() { return *run_; }
  QAction& StepIntoAction() { return *stepInto_; }
  QAction& StepOverAction() { return *stepOver_; }
  QAction& ToggleBreakAction() { return *toggleBreak_; }
  // The "View" menu's entry of a view.
  QAction& ViewAction(TView view) { return *viewActions_[view]; }
  QTreeWidget& ViewTree(TView view) { return *views_[view]; }
  QTabWidget& Pages() { return *pages_; }
  QTextEdit& EditForID(uint16_t storageID);
  QLabel& StatusText() { return *status_; }
  // Places the visible views side by side in the panel (the width rule).
  void LayoutViews();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void OpenPage(const std::string& name, uint16_t storageID);
  void EnableCommands(bool enabled);
  void RefreshViews();
  // Without a colour only the weight changes.
  void Paint(uint16_t storageID, const TTextSelection& range, std::optional<QColor> color, bool bold);
  void ToggleBreak();
  void PopupMenu(QTextEdit& edit, const QPoint& where);

  // None once the window outlived its debugger.
  TScriptDebugger* debugger_;
  QAction* run_;
  QAction* stepInto_;
  QAction* stepOver_;
  QAction* toggleBreak_;
  std::array<QAction*, kViewCount> viewActions_{};
  std::array<QTreeWidget*, kViewCount> views_{};
  QTabWidget* pages_;
  QWidget* viewPanel_;
  QLabel* status_;
  bool centred_ = false;
};

// The debugger windows of the windowed program.
TScrViewFactory QtScrViewFactory();
