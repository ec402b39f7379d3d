/*
 * Shows a TCheckTreeModel as a one-level tree of check boxes: the model's top node with its
 * children below it. A click goes through ClickNode to the model's Toggle, and ShowTicks then
 * redraws every tick from the model, so the model alone decides how one toggle affects the other
 * nodes.
 */
#include "ui/tree/ModCheckForm.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/QtText.h"

TModCheckForm::TModCheckForm(QWidget* parent) : QDialog(parent) {
  tree_ = new QTreeWidget;
  tree_->setHeaderHidden(true);
  // The tree is fully expanded in Execute and then can neither collapse nor expand.
  tree_->setItemsExpandable(false);  // collapsing is refused
  tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  auto* buttons = new QDialogButtonBox;
  buttons->addButton(QStringLiteral("Ok"), QDialogButtonBox::AcceptRole)->setDefault(true);
  buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tree_);
  layout->addWidget(buttons);
  // Only a click on the node that is selected toggles it.
  connect(tree_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
    // A first click only selects a node; a second click on it toggles. The top maps to kTop, a
    // child to its row, so the third child gives 2.
    if (item == nullptr || item != tree_->currentItem()) return;
    ClickNode(item->parent() == nullptr ? TCheckTreeModel::kTop : item->parent()->indexOfChild(item));
  });
  resize(320, 360);
}

bool TModCheckForm::Execute(TCheckTreeModel& model) {
  model_ = &model;
  setWindowTitle(ToQt(model.Caption()));
  tree_->clear();
  auto* top = new QTreeWidgetItem(tree_, QStringList(ToQt(model.Top().text)));
  for (const TCheckTreeModel::Node& child : model.Children())
    new QTreeWidgetItem(top, QStringList(ToQt(child.text)));
  tree_->expandAll();
  tree_->setCurrentItem(top);
  ShowTicks();
  const bool ok = exec() == QDialog::Accepted;
  // Cleared so clicks after the dialog closes are ignored.
  model_ = nullptr;
  return ok;
}

void TModCheckForm::ClickNode(int index) {
  if (model_ == nullptr) return;
  model_->Toggle(index);
  ShowTicks();
}

void TModCheckForm::ShowTicks() {
  QTreeWidgetItem* top = tree_->topLevelItem(0);
  if (top == nullptr || model_ == nullptr) return;
  const auto show = [](QTreeWidgetItem& item, bool ticked) { item.setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked); };
  show(*top, model_->Top().ticked);
  // Children are matched to items by position, which holds because Execute built the items from
  // the same Children() list in order.
  for (int i = 0; i < top->childCount(); ++i)
    show(*top->child(i), model_->Children()[static_cast<size_t>(i)].ticked);
}
