#pragma once
// The profile edit window of one profile: its pages "Settings", "Setpoint
// List" and "Diagrams", empty for now, over the TProfileEditModel that
// keeps the window connected to the profile's service.
#include <QLabel>
#include <QTabWidget>
#include <QWidget>

#include "curves/ProfileManagerViews.h"
#include "ui/tree/QtViewControl.h"

class TProfileEditForm final : public QWidget, public IProfileEditForm {
 public:
  TProfileEditForm();
  ~TProfileEditForm() override;

  IViewControl& Panel() override { return panelControl_; }
  IViewControl& StatusBar() override { return statusControl_; }
  void Show(TProfileEditModel* model) override;

  QTabWidget& Pages() { return *pages_; }
  QLabel& NameLabel() { return *name_; }
  QWidget& PanelWidget() { return *panel_; }
  TProfileEditModel* Model() const { return model_; }

 private:
  TProfileEditModel* model_ = nullptr;
  QWidget* panel_;
  QWidget* status_;
  QTabWidget* pages_;
  QLabel* name_;
  TQtViewControl panelControl_;
  TQtViewControl statusControl_;
};

// Profiles' nodes get their forms from here while windows exist.
void InstallQtProfileEditViews();
void RemoveQtProfileEditViews();
