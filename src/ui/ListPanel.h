#pragma once
// The window part the list views of the module tree window share: a panel
// form whose body is a list, with a count label in the status bar.
#include <QLabel>
#include <QTreeWidget>

#include "ui/PanelForm.h"

class TListPanelForm : public TPanelForm {
 public:
  TListPanelForm() : list_(new QTreeWidget(panel_)), count_(new QLabel(status_)) {
    AddBody(list_);
    AddStatus(count_);
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setContextMenuPolicy(Qt::ActionsContextMenu);
  }

  QTreeWidget& List() { return *list_; }
  QLabel& CountLabel() { return *count_; }

 protected:
  QTreeWidget* list_;
  QLabel* count_;
};
