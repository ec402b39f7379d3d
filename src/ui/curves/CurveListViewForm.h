#pragma once
// The curve list's window part: a device's curves in four columns, any
// number selected, with the actions to create, edit, join, delete, read,
// write and open them. It paints what its TCurveListViewModel holds and
// forwards keys and clicks; the wizard form and the questions of a join
// run as dialogs of this window.
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QToolBar>
#include <QTreeWidget>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>
#include <string>

#include "curves/CurveViewFactories.h"
#include "curves/CurveListViewModel.h"
#include "ui/ListPanel.h"

class TCurveListViewForm final : public TListPanelForm, public ICurveListViewForm {
 public:
  TCurveListViewForm();
  ~TCurveListViewForm() override;

  IViewControl& Panel() override { return panelControl_; }
  IViewControl& StatusBar() override { return statusControl_; }
  void Show(TCurveListViewModel* model) override;

  // Stand-ins for the dialogs (tests); the real dialogs when empty.
  std::function<bool(TCurveWizardForm& form)> AnswerWizard;
  std::function<bool(const std::string& text)> AnswerYesNo;
  std::function<std::optional<int>(int min, int max, int initial)> AnswerNumber;
  // The Ctrl key as the read and write actions see it (tests); the
  // keyboard's when empty.
  std::function<bool()> CtrlHeld;

  QAction& Action(TCurveListAction action) { return *actions_[static_cast<size_t>(action)]; }
  QMenu& Popup() { return *popup_; }

 private:
  QAction* MakeAction(TCurveListAction action, const QString& text, const QString& hint,
                      const QList<QKeySequence>& keys);
  void Paint();
  void UpdateActions();
  void SelectionToModel();

  TCurveListViewModel* model_ = nullptr;
  QMenu* popup_;
  std::array<QAction*, 9> actions_{};
  bool painting_ = false;
};

// Curve lists get their forms from here while windows exist.
void InstallQtCurveListViews();
void RemoveQtCurveListViews();
