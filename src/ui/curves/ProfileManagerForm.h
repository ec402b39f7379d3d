#pragma once
// The profile manager window ("Profile Manager"): a profile service's
// profiles in a list with their columns, and a tool bar whose actions the
// TProfileManagerModel runs; joining is in the list's context menu. It
// paints what the model holds and forwards the actions.
#include <QAction>
#include <QLabel>
#include <QTreeWidget>
#include <map>

#include "curves/ProfileManagerViews.h"
#include "ui/PanelForm.h"

class TProfileManagerMainForm final : public TPanelForm, public IProfileManagerForm {
 public:
  TProfileManagerMainForm();
  ~TProfileManagerMainForm() override;

  IViewControl& Panel() override { return panelControl_; }
  IViewControl& StatusBar() override { return statusControl_; }
  void Show(TProfileManagerModel* model) override;

  QTreeWidget& List() { return *list_; }
  QToolBar& Tools() { return *tools_; }
  QAction& Action(TProfileAction action) { return *actions_.at(action); }

 private:
  QAction* MakeAction(TProfileAction action);
  void Paint();

  TProfileManagerModel* model_ = nullptr;
  QTreeWidget* list_;
  QLabel* caption_;
  std::map<TProfileAction, QAction*> actions_;
};

// Profile services' nodes get their forms from here while windows exist.
void InstallQtProfileManagerViews();
void RemoveQtProfileManagerViews();
