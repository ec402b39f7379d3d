#pragma once
// The window part the list views of the module tree window share: a panel
// with the tool bar over the list (which takes the room), and a status bar
// filled by a count label. The form starts hidden; the tree window shows
// its panel and status bar where it places a view.
#include <QHBoxLayout>
#include <QLabel>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWidget>

#include "ui/tree/QtViewControl.h"

class TListPanelForm : public QWidget {
 public:
  TListPanelForm()
      : panel_(new QWidget(this)),
        status_(new QWidget(this)),
        tools_(new QToolBar(panel_)),
        list_(new QTreeWidget(panel_)),
        count_(new QLabel(status_)),
        panelControl_(*panel_),
        statusControl_(*status_) {
    hide();
    auto* layout = new QVBoxLayout(panel_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tools_);
    layout->addWidget(list_, 1);
    auto* bar = new QHBoxLayout(status_);
    bar->setContentsMargins(2, 0, 2, 0);
    bar->addWidget(count_, 1);
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setContextMenuPolicy(Qt::ActionsContextMenu);
  }

  QTreeWidget& List() { return *list_; }
  QWidget& PanelWidget() { return *panel_; }
  QLabel& CountLabel() { return *count_; }

 protected:
  QWidget* panel_;
  QWidget* status_;
  QToolBar* tools_;
  QTreeWidget* list_;
  QLabel* count_;
  TQtViewControl panelControl_;
  TQtViewControl statusControl_;
};
