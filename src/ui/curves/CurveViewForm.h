#pragma once
// The curve view's window part: the curve on the diagram control, which
// fills the window, with "Fit View" and "Edit Curve Values". Fitting also
// follows every resize.
#include <QAction>
#include <memory>

#include "curves/CurveViewFactories.h"
#include "curves/CurveViewModel.h"
#include "ui/print/GraphControlWidget.h"
#include "ui/PanelForm.h"

class TCurveViewForm final : public TPanelForm, public ICurveViewForm {
 public:
  TCurveViewForm();
  ~TCurveViewForm() override;

  IViewControl& Panel() override { return panelControl_; }
  IViewControl& StatusBar() override { return statusControl_; }
  void Show(TCurveViewModel* model) override;

  QAction& FitAction() { return *fit_; }
  QAction& EditAction() { return *edit_; }
  TGraphControlWidget* Graph() { return graph_.get(); }

 private:
  void UpdateActions();

  TCurveViewModel* model_ = nullptr;
  QAction* fit_;
  QAction* edit_;
  std::unique_ptr<TGraphControlWidget> graph_;
};

// Curve views get their forms from here while windows exist.
void InstallQtCurveViews();
void RemoveQtCurveViews();
