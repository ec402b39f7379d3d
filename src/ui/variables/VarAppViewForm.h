#pragma once
// The variable list's window part: the actions of a section's variables
// above the list, the value editor over the selected row's Value cell, the
// status bar, and the property inspector beside it. It paints what its
// TVarAppViewModel holds and forwards keys and clicks.
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/tree/QtViewControl.h"
#include "ui/variables/PropertyEditorWindow.h"
#include "variables/VarAppView.h"

class TVarAppViewForm final : public QWidget, public IVarAppViewForm {
 public:
  TVarAppViewForm();
  ~TVarAppViewForm() override;

  IViewControl& Panel() override { return panelControl_; }
  IViewControl& StatusBar() override { return statusControl_; }
  void Show(TVarAppViewModel* model) override;

  QTreeWidget& List() { return *list_; }
  QLineEdit& Editor() { return *editor_; }
  QToolButton& CyclicButton() { return *cyclicButton_; }
  QToolButton& NewButton() { return *newButton_; }
  QLabel& StatusLabel() { return *status_; }
  QWidget& PanelWidget() { return *panel_; }
  TPropertyInspector& Inspector() { return *inspector_; }
  // By caption ("Read Variable", "New &Boolean Variable", ...); nullptr if none.
  QAction* Action(const QString& caption) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QAction* AddAction(const QString& caption, const QList<QKeySequence>& keys, std::function<void()> run);
  void Paint();
  void PlaceEditor();
  void KeepWidths();
  void EditorEntered();

  TVarAppViewModel* model_ = nullptr;
  QWidget* panel_;
  QWidget* statusBar_;
  QToolBar* toolBar_;
  QTreeWidget* list_;
  QLineEdit* editor_;
  QLabel* count_;
  QLabel* status_;
  QToolButton* newButton_;
  QToolButton* cyclicButton_;
  QAction* read_ = nullptr;
  QAction* write_ = nullptr;
  QAction* readAll_ = nullptr;
  QAction* remove_ = nullptr;
  QAction* copy_ = nullptr;
  QAction* properties_ = nullptr;
  QAction* details_ = nullptr;
  std::vector<QAction*> newActions_;
  std::vector<QAction*> actions_;
  std::unique_ptr<TPropertyInspector> inspector_;
  TQtViewControl panelControl_;
  TQtViewControl statusControl_;
  bool painting_ = false;
};

// Variable lists get their forms from here while windows exist.
void InstallQtVariableViews();
void RemoveQtVariableViews();
