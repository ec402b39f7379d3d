#include "ui/tree/QtMenuInsertPoint.h"

#include <QKeySequence>

#include "ui/QtText.h"

TQtMenuInsertPoint::TQtMenuInsertPoint(QMenu& menu, const QString& name)
    : menu_(&menu), placeholder_(menu.addAction(name)) {
  placeholder_->setObjectName(name);
  placeholder_->setVisible(false);
}

TQtMenuInsertPoint::~TQtMenuInsertPoint() {
  for (auto& [item, action] : actions_) delete action.data();
}

void TQtMenuInsertPoint::InsertItem(int offset, TMenuListItem& item) {
  if (!menu_) return;
  const QList<QAction*> actions = menu_->actions();
  const qsizetype at = actions.indexOf(placeholder_) + 1 + offset;
  auto* action = new QAction(ToQt(item.Caption()), menu_);
  if (Available) action->setEnabled(Available(item));
  if (!item.Shortcut().empty()) action->setShortcut(QKeySequence(ToQt(item.Shortcut())));
  // The entry's position may change while it is shown: look it up on click.
  QObject::connect(action, &QAction::triggered, action, [this, object = item.Object()] {
    if (list_ == nullptr) return;
    const int index = list_->IndexOfObject(object);
    if (index >= 0) list_->Click(index);
  });
  menu_->insertAction(at < actions.size() ? actions[at] : nullptr, action);
  actions_[&item] = action;
}

void TQtMenuInsertPoint::RemoveItem(TMenuListItem& item) {
  const auto it = actions_.find(&item);
  if (it == actions_.end()) return;
  // The click on an entry may be what releases the list: the action must
  // outlive its own signal.
  if (QAction* action = it->second.data()) {
    if (menu_) menu_->removeAction(action);
    action->deleteLater();
  }
  actions_.erase(it);
}

void TQtMenuInsertPoint::CaptionChanged(TMenuListItem& item) {
  const auto it = actions_.find(&item);
  if (it != actions_.end() && it->second) it->second->setText(ToQt(item.Caption()));
}
