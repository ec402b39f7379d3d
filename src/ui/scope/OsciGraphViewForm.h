#pragma once
// A recording setting's graph window part: the actions above the plot (the
// one Start/Stop/Abort button, fit, export, import, the two settings
// dialogs, print, and the measuring tools), the plot with the cursors'
// readout in it, and the status bar with the plot's and the setting's
// status. It paints what its TOsciGraphViewModel and TOsciPlot hold and
// answers the model's dialogs.
#include <QAction>
#include <QLabel>
#include <memory>

#include "scope/OsciGraphAppView.h"
#include "scope/OsciGraphViewModel.h"
#include "ui/PanelForm.h"

class TOsciPlot;
class TOsciPlotWidget;

class TOsciGraphViewForm final : public TPanelForm, public IOsciGraphViewForm {
 public:
  TOsciGraphViewForm();
  ~TOsciGraphViewForm() override;

  IViewControl& Panel() override { return panelControl_; }
  IViewControl& StatusBar() override { return statusControl_; }
  void Show(TOsciGraphViewModel* model) override;

  TOsciGraphViewModel* Model() const { return model_; }
  // While a model is shown.
  TOsciPlot* Plot() const { return plot_.get(); }
  TOsciPlotWidget* PlotWidget() const { return plotWidget_; }
  QAction& Action(TOsciGraphAction action) const;
  QAction& CursorsAction() const { return *cursors_; }
  QAction& XYAction() const { return *xy_; }
  QLabel& PlotStatus() const { return *plotStatus_; }
  QLabel& RunStatus() const { return *runStatus_; }

 private:
  QAction* MakeAction(const QString& text, TOsciGraphAction action);
  void Hook();
  void Unhook();
  void Redraw();
  void PaintState();
  void ToggleCursors();
  void ToggleXY();
  TOsciGraphViewModel::TAnswer AskVariablesChanged(const std::string& text);

  TOsciGraphViewModel* model_ = nullptr;
  std::unique_ptr<TOsciPlot> plot_;
  TOsciPlotWidget* plotWidget_ = nullptr;  // owned by plotArea_, made for each model
  QWidget* plotArea_;
  QLabel* plotStatus_;
  QLabel* runStatus_;
  QAction* actions_[kOsciGraphActions] = {};
  QAction* cursors_ = nullptr;
  QAction* xy_ = nullptr;
};

// Graph windows get their forms from here while windows exist.
void InstallQtOsciGraphViews();
void RemoveQtOsciGraphViews();
