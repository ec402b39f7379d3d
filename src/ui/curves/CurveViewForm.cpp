/*
 * Puts a TGraphControlWidget over the TCurveViewModel's control into the panel and connects Fit
 * View and Edit Curve Values to the model. Show moves the form from one model to another, clears
 * the old model's OnChanged and makes a new graph widget for the new model.
 */
#include "ui/curves/CurveViewForm.h"

#include <QLayout>

TCurveViewForm::TCurveViewForm() {
  fit_ = tools_->addAction(QStringLiteral("Fit View"));
  fit_->setToolTip(QStringLiteral("Fit View"));
  edit_ = tools_->addAction(QStringLiteral("Edit Curve Values"));
  edit_->setToolTip(QStringLiteral("Edit Curve Values"));
  connect(fit_, &QAction::triggered, this, [this] {
    if (model_ != nullptr) model_->FitView();
  });
  connect(edit_, &QAction::triggered, this, [this] {
    if (model_ != nullptr) model_->EditValues();
  });
  UpdateActions();
}

TCurveViewForm::~TCurveViewForm() { Show(nullptr); }

void TCurveViewForm::Show(TCurveViewModel* model) {
  // The old model's callback is cleared so it no longer touches this form.
  if (model_ != nullptr) model_->OnChanged = nullptr;
  // The widget borrows the model's control: it goes before the model does.
  graph_.reset();
  model_ = model;
  if (model_ != nullptr) {
    model_->OnChanged = [this] {
      // On each model change the actions are enabled or disabled again and the graph repaints.
      UpdateActions();
      if (graph_) graph_->update();
    };
    graph_ = std::make_unique<TGraphControlWidget>(model_->Control(), panel_);
    panel_->layout()->addWidget(graph_.get());
  }
  UpdateActions();
}

void TCurveViewForm::UpdateActions() {
  fit_->setEnabled(model_ != nullptr);
  // Edit needs a bound model that allows editing values.
  edit_->setEnabled(model_ != nullptr && model_->CanEditValues());
}

void InstallQtCurveViews() {
  TCurveViewFactory::SetFormMaker([]() -> std::unique_ptr<ICurveViewForm> {
    return std::make_unique<TCurveViewForm>();
  });
}

void RemoveQtCurveViews() { TCurveViewFactory::SetFormMaker(nullptr); }
