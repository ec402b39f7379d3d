#pragma once
// The selection dialog shown before a configuration is saved or loaded: the
// data interfaces as a fully expanded tree of ticks, over TCheckTreeModel.
#include <QDialog>
#include <QTreeWidget>

#include "app/model/CheckTreeModel.h"

class TModCheckForm final : public QDialog {
 public:
  explicit TModCheckForm(QWidget* parent = nullptr);

  // Modal; true for "Ok". The model holds the ticks either way.
  bool Execute(TCheckTreeModel& model);
  QTreeWidget& Tree() { return *tree_; }
  // As a mouse click on the node (TCheckTreeModel::kTop or a child's index).
  void ClickNode(int index);

 private:
  void ShowTicks();

  TCheckTreeModel* model_ = nullptr;
  QTreeWidget* tree_;
};
