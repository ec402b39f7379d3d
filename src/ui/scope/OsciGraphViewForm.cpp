/*
 * A graph window form: a toolbar of model-driven actions plus two checkable plot tools, a body
 * holding a plot widget, and two status labels. Show swaps models. Unhook clears the old model's
 * callbacks and destroys the widget and its TOsciPlot. Hook builds a new plot on the model's
 * client and a widget in plotArea_, and routes model changes to Redraw and PaintState and model
 * dialogs to Qt dialogs. PaintState recomputes every action's enabled and checked state and both
 * status texts from the model and plot.
 */
#include "ui/scope/OsciGraphViewForm.h"

#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "scope/OsciClient.h"
#include "scope/OsciPlot.h"
#include "scope/OsciService.h"
#include "scope/OsciVarSources.h"
#include "ui/QtMessageBox.h"
#include "ui/QtText.h"
#include "ui/print/QtPrintTarget.h"
#include "ui/scope/OsciPlotWidget.h"
#include "ui/scope/OsciSetView.h"
#include "ui/shell/QtFileDialog.h"
#include "units/UnitManager.h"

namespace {

// The plot on paper: the body's width, a little over half as high.
constexpr double kPrintedPlotWidth = 17000;
constexpr double kPrintedPlotHeight = 11000;

}  // namespace

// plotArea_ and the status labels are parented to the base form's panel_ and status_ widgets.
TOsciGraphViewForm::TOsciGraphViewForm()
    : plotArea_(new QWidget(panel_)), plotStatus_(new QLabel(status_)), runStatus_(new QLabel(status_)) {
  AddBody(plotArea_);
  auto* plotLayout = new QVBoxLayout(plotArea_);
  // No margins, so the plot widget fills the body.
  plotLayout->setContentsMargins(0, 0, 0, 0);
  AddStatus(plotStatus_);
  AddStatus(runStatus_);

  // Each action lands in actions_ at its enum index, whatever order the buttons appear in.
  MakeAction(QStringLiteral("Start"), TOsciGraphAction::Run);
  MakeAction(QStringLiteral("Fit View"), TOsciGraphAction::FitView);
  MakeAction(QStringLiteral("Export Data"), TOsciGraphAction::Export);
  MakeAction(QStringLiteral("Import Data"), TOsciGraphAction::Import);
  MakeAction(QStringLiteral("Oscilloscope Settings "), TOsciGraphAction::Settings);
  MakeAction(QStringLiteral("Display Settings"), TOsciGraphAction::DisplaySettings);
  MakeAction(QStringLiteral("Print"), TOsciGraphAction::Print);
  tools_->addSeparator();
  // The tools are not in actions_: the model does not enable them; PaintState enables them
  // whenever a model is shown.
  cursors_ = tools_->addAction(QStringLiteral("Cursors"));
  cursors_->setCheckable(true);
  cursors_->setToolTip(QStringLiteral("Two measuring cursors with the time and values at each"));
  connect(cursors_, &QAction::triggered, this, [this] { ToggleCursors(); });
  xy_ = tools_->addAction(QStringLiteral("XY Mode"));
  xy_->setCheckable(true);
  xy_->setToolTip(QStringLiteral("Channel 2 against channel 1 (the first two shown)"));
  connect(xy_, &QAction::triggered, this, [this] { ToggleXY(); });
  // With no model yet, this disables every action and empties both labels.
  PaintState();
}

// Detaching first stops the model from calling this destroyed form, and frees the widget before
// the plot it refers to.
TOsciGraphViewForm::~TOsciGraphViewForm() { Show(nullptr); }

QAction* TOsciGraphViewForm::MakeAction(const QString& text, TOsciGraphAction action) {
  QAction* qaction = tools_->addAction(text);
  qaction->setToolTip(text);
  connect(qaction, &QAction::triggered, this, [this, action] {
    // With no model shown the button does nothing.
    if (model_ != nullptr) model_->Execute(action);
  });
  actions_[static_cast<int>(action)] = qaction;
  return qaction;
}

QAction& TOsciGraphViewForm::Action(TOsciGraphAction action) const { return *actions_[static_cast<int>(action)]; }

void TOsciGraphViewForm::Show(TOsciGraphViewModel* model) {
  // The old model loses its callbacks before model_ is replaced.
  Unhook();
  model_ = model;
  if (model_ != nullptr) Hook();
  PaintState();
}

void TOsciGraphViewForm::Unhook() {
  if (model_ != nullptr) {
    model_->OnChanged = nullptr;
    model_->OnStateChanged = nullptr;
    model_->OnError = nullptr;
    model_->AskFile = nullptr;
    model_->AskVariablesChanged = nullptr;
    model_->EditSettings = nullptr;
    model_->ChoosePrinter = nullptr;
    model_->AddPlot = nullptr;
  }
  // The widget paints the plot: it goes first.
  delete plotWidget_;
  // The widget holds a TOsciPlot reference, so it must not outlive plot_.
  plotWidget_ = nullptr;
  plot_.reset();
  model_ = nullptr;
}

void TOsciGraphViewForm::Hook() {
  const TBaseUnit* time = model_->TimeUnits();
  // The unit lookup keeps the time unit pointer; with no time unit every name finds nullptr.
  plot_ = std::make_unique<TOsciPlot>(model_->Client(), [time](const std::string& name) -> const TDisplayUnit* {
    return time != nullptr ? time->FindDisplayUnit(name) : nullptr;
  });
  plotWidget_ = new TOsciPlotWidget(*plot_, plotArea_);
  plotArea_->layout()->addWidget(plotWidget_);
  // The widget's keys and menu toggle the tools too.
  plotWidget_->OnViewChanged = [this] { PaintState(); };

  model_->OnChanged = [this] { Redraw(); };
  model_->OnStateChanged = [this] { PaintState(); };
  model_->OnError = [this](const std::string& text) { ShowMessageBox(this, QMessageBox::Warning, text); };
  model_->AskFile = [this](const std::string& filter, const std::string& defaultExt, bool save) {
    return AskFileWithDialog(this, ToQt(filter), ToQt(defaultExt), save);
  };
  model_->AskVariablesChanged = [this](const std::string& text) { return AskVariablesChanged(text); };
  TOsciService* service = &model_->Service();
  model_->EditSettings = OsciSettingsEditor(
      this, [service] { return VariableSections(service->Variables()); }, time);
  model_->ChoosePrinter = [this] { return ChoosePrinter(this); };
  model_->AddPlot = [this](TPrintDocument& document) {
    // With no plot nothing is added. At 1/100 mm page units the drawing is 170 mm by 110 mm.
    if (plot_) document.AddDrawing(PlotPrintDrawing(*plot_, kPrintedPlotWidth, kPrintedPlotHeight));
  };
  // The first Redraw fills the new plot from the client's data.
  Redraw();
}

void TOsciGraphViewForm::Redraw() {
  if (!plot_) return;
  // Refresh comes before update(), so the next paintEvent renders current data.
  plot_->Refresh();
  plotWidget_->update();
  PaintState();
}

void TOsciGraphViewForm::PaintState() {
  const bool shown = model_ != nullptr;
  // Everything is disabled first, so with no model every action stays off.
  for (QAction* action : actions_) action->setEnabled(false);
  if (shown) {
    for (int a = 0; a < kOsciGraphActions; ++a)
      actions_[a]->setEnabled(model_->Enabled(static_cast<TOsciGraphAction>(a)));
    // One button serves start, stop and abort: its text and tooltip follow the model's hint.
    const QString hint = ToQt(model_->RunHint());
    QAction& run = Action(TOsciGraphAction::Run);
    run.setText(hint);
    run.setToolTip(hint);
  }
  cursors_->setEnabled(shown);
  xy_->setEnabled(shown);
  // Without a plot both tools show unchecked.
  cursors_->setChecked(plot_ && plot_->CursorsOn());
  xy_->setChecked(plot_ && plot_->XY());
  runStatus_->setText(shown ? ToQt(model_->StatusText()) : QString());
  plotStatus_->setText(plot_ ? ToQt(plot_->Problem()) : QString());
}

void TOsciGraphViewForm::ToggleCursors() {
  if (!plot_) return;
  plot_->SetCursors(!plot_->CursorsOn());
  plotWidget_->update();
  PaintState();
}

void TOsciGraphViewForm::ToggleXY() {
  if (!plot_) return;
  // The action is already checked when the user asked for XY; a refused switch then gets a
  // message, while switching off stays silent.
  if (!plot_->ToggleXY() && xy_->isChecked())
    ShowMessageBox(this, QMessageBox::Information, "XY mode needs two channels shown");
  plotWidget_->update();
  // PaintState resets the tool's check to the plot's real state, undoing a refused switch.
  PaintState();
}

TOsciGraphViewModel::TAnswer TOsciGraphViewForm::AskVariablesChanged(const std::string& text) {
  QMessageBox box(QMessageBox::Question, QStringLiteral("Dravoneth"), ToQt(text), QMessageBox::NoButton, this);
  QPushButton* yes = box.addButton(QMessageBox::Yes);
  box.addButton(QMessageBox::Ignore);
  box.exec();
  // Anything but Yes, including closing the box, counts as Ignore.
  return box.clickedButton() == yes ? TOsciGraphViewModel::TAnswer::Yes : TOsciGraphViewModel::TAnswer::Ignore;
}

void InstallQtOsciGraphViews() {
  // Each graph window asks this maker for a fresh form.
  TOsciGraphViewFactory::SetFormMaker([]() -> std::unique_ptr<IOsciGraphViewForm> {
    return std::make_unique<TOsciGraphViewForm>();
  });
}

void RemoveQtOsciGraphViews() { TOsciGraphViewFactory::SetFormMaker(nullptr); }
