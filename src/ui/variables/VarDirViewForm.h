#pragma once
// The section list's window part: the list of a variable service's
// sections ("Section", "Attributes") with the actions to add, delete and
// open one, and a status bar with the count. It paints what its
// TVarDirViewModel holds and forwards keys and clicks.
#include <QAction>
#include <QLabel>
#include <QToolBar>
#include <QTreeWidget>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "ui/ListPanel.h"
#include "variables/VarDirAppView.h"
#include "variables/VarDirViewModel.h"

class TVarDirViewForm final : public TListPanelForm, public IVarDirViewForm {
 public:
  TVarDirViewForm();
  ~TVarDirViewForm() override;

  IViewControl& Panel() override { return panelControl_; }
  IViewControl& StatusBar() override { return statusControl_; }
  void Show(TVarDirViewModel* model) override;

  // A stand-in for the name dialog (tests); the real dialog when empty.
  std::function<std::optional<std::string>(const QString& title)> AnswerName;

  QAction& AddAction() { return *add_; }
  QAction& DeleteAction() { return *delete_; }
  QAction& SelectAction() { return *select_; }

 private:
  QAction* MakeAction(const QString& text, const QList<QKeySequence>& keys, TVarDirAction action);
  void Paint();
  void UpdateActions();
  std::optional<std::string> AskName(const std::string& title, const std::string& prompt);
  void ShowError(const std::string& text);

  TVarDirViewModel* model_ = nullptr;
  QAction* add_;
  QAction* delete_;
  QAction* select_;
  bool painting_ = false;
};

// Section lists get their forms from here while windows exist.
void InstallQtVariableDirViews();
void RemoveQtVariableDirViews();
