/*
 * Moves a view's widget between host panes and its starting parent. A null parent parks the widget
 * back in the parent it had at construction, and Parent() then reports none. A status bar takes it
 * as a stretching widget, and any other pane takes it through the pane's layout.
 */
#include "ui/tree/QtViewControl.h"

#include <QLayout>
#include <QStatusBar>
#include <QVBoxLayout>

TQtViewControl::TQtViewControl(QWidget& widget) : widget_(&widget), home_(widget.parentWidget()) {}

TViewParent TQtViewControl::Parent() const {
  if (!widget_ || parked_) return nullptr;
  return Handle(widget_->parentWidget());
}

void TQtViewControl::SetParent(TViewParent parent) {
  if (!widget_) return;
  QWidget* pane = Widget(parent);
  // Reparenting takes the widget out of the old pane's layout or status bar.
  if (pane == nullptr) {
    // Qt hides a widget when it is reparented, so a parked widget stays out of sight until someone
    // shows it again.
    widget_->setParent(home_);
    parked_ = true;
    return;
  }
  parked_ = false;
  // QStatusBar::addWidget reparents the widget itself, so setParent is not called on this path.
  if (auto* bar = qobject_cast<QStatusBar*>(pane)) {
    bar->addWidget(widget_, 1);
    return;
  }
  widget_->setParent(pane);
  QLayout* layout = pane->layout();
  if (layout == nullptr) {
    layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
  }
  layout->addWidget(widget_);
}

void TQtViewControl::SetVisible(bool visible) {
  if (widget_) widget_->setVisible(visible);
}
