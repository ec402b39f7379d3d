#pragma once
// The recording list's window part: the recording settings of an
// oscilloscope service, any number selected, with the actions to add,
// remove, rename and open them, and a status bar with the count. It paints
// what its TOsciItemsViewModel holds and forwards keys and clicks.
#include <QAction>
#include <QLabel>
#include <QToolBar>
#include <QTreeWidget>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "scope/OsciItemsAppView.h"
#include "scope/OsciItemsViewModel.h"
#include "ui/ListPanel.h"

class TOsciItemsViewForm final : public TListPanelForm, public IOsciItemsViewForm {
 public:
  TOsciItemsViewForm();
  ~TOsciItemsViewForm() override;

  IViewControl& Panel() override { return panelControl_; }
  IViewControl& StatusBar() override { return statusControl_; }
  void Show(TOsciItemsViewModel* model) override;

  // A stand-in for the name dialog (tests): title and proposed name; the
  // real dialog when empty.
  std::function<std::optional<std::string>(const QString& title, const QString& proposed)> AnswerName;

  QAction& AddAction() { return *add_; }
  QAction& RemoveAction() { return *remove_; }
  QAction& RenameAction() { return *rename_; }
  QAction& SelectAction() { return *select_; }

 private:
  QAction* MakeAction(const QString& text, const QList<QKeySequence>& keys, TOsciItemsAction action);
  void Paint();
  void UpdateActions();
  void SelectionToModel();
  std::optional<std::string> AskName(const std::string& title, const std::string& proposed);
  void ShowError(const std::string& text);

  TOsciItemsViewModel* model_ = nullptr;
  QAction* add_;
  QAction* remove_;
  QAction* rename_;
  QAction* select_;
  bool painting_ = false;
};

// Recording lists get their forms from here while windows exist.
void InstallQtOsciItemsViews();
void RemoveQtOsciItemsViews();
