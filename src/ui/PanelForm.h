#pragma once
// The window part the views of the module tree window are made of: a panel
// with the tool bar on top and the view's body below it, which takes the
// room, and a status bar for the view's labels. The form starts hidden;
// the tree window shows its panel and status bar where it places a view.
#include <QHBoxLayout>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWidget>

#include "ui/tree/QtViewControl.h"

class TPanelForm : public QWidget {
 public:
  TPanelForm()
      : panel_(new QWidget(this)),
        status_(new QWidget(this)),
        tools_(new QToolBar(panel_)),
        panelControl_(*panel_),
        statusControl_(*status_) {
    hide();
    auto* layout = new QVBoxLayout(panel_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tools_);
  }

  QWidget& PanelWidget() const { return *panel_; }

 protected:
  // Below the tool bar (and what was added before), taking the room.
  void AddBody(QWidget* body) { static_cast<QVBoxLayout*>(panel_->layout())->addWidget(body, 1); }
  // Into the status bar, beside what was added before; the bar gets its
  // layout with the first.
  void AddStatus(QWidget* label) {
    auto* bar = static_cast<QHBoxLayout*>(status_->layout());
    if (bar == nullptr) {
      bar = new QHBoxLayout(status_);
      bar->setContentsMargins(2, 0, 2, 0);
    }
    bar->addWidget(label, 1);
  }

  QWidget* panel_;
  QWidget* status_;
  QToolBar* tools_;
  TQtViewControl panelControl_;
  TQtViewControl statusControl_;
};
