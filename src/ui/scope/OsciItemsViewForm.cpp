/*
 * A list form mirroring a TOsciItemsViewModel's rows, one top-level item per row. Model callbacks
 * repaint the list, ask names and show errors. User selection goes back through SelectionToModel,
 * and toolbar actions and double-clicks call the model's Execute. painting_ stops Paint's own
 * selection changes from echoing back to the model. AnswerName, when set, replaces the name
 * dialog.
 */
#include "ui/scope/OsciItemsViewForm.h"

#include <QHeaderView>
#include <QInputDialog>

#include "ui/ListActions.h"
#include "ui/ListPanel.h"
#include "ui/QtMessageBox.h"
#include "ui/QtText.h"
#include "ui/tree/TreeAppWindow.h"

TOsciItemsViewForm::TOsciItemsViewForm() {
  list_->setColumnCount(1);
  list_->setHeaderLabels({QStringLiteral("Name")});
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  RouteListKeys(*list_);

  // Insert adds and Delete removes; Return or Enter opens the current item.
  add_ = MakeAction(QStringLiteral("Add Item"), {QKeySequence(Qt::Key_Insert)}, TOsciItemsAction::Add);
  add_->setToolTip(QStringLiteral("Add Oscilloscope"));
  add_->setStatusTip(QStringLiteral("Add Oscilloscope"));
  remove_ = MakeAction(QStringLiteral("Remove Item "), {QKeySequence(Qt::Key_Delete)}, TOsciItemsAction::Remove);
  rename_ = MakeAction(QStringLiteral("Edit Properties"), {}, TOsciItemsAction::Rename);
  select_ = MakeAction(QStringLiteral("Select "), {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)},
                       TOsciItemsAction::Select);

  connect(list_, &QTreeWidget::itemSelectionChanged, this, [this] { SelectionToModel(); });
  // The current item can change without the selection changing, so both signals report.
  connect(list_, &QTreeWidget::currentItemChanged, this, [this] { SelectionToModel(); });
  connect(list_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
    if (model_ == nullptr) return;
    // A double-click selects only that row and makes it current before opening it.
    const int row = list_->indexOfTopLevelItem(item);
    model_->SetSelection({row}, row);
    model_->Execute(TOsciItemsAction::Select);
  });
}

TOsciItemsViewForm::~TOsciItemsViewForm() = default;

QAction* TOsciItemsViewForm::MakeAction(const QString& text, const QList<QKeySequence>& keys,
                                        TOsciItemsAction action) {
  QAction* qaction = AddListAction(*list_, *tools_, text, keys);
  connect(qaction, &QAction::triggered, this, [this, action] {
    if (model_ != nullptr) model_->Execute(action);
  });
  return qaction;
}

void TOsciItemsViewForm::Show(TOsciItemsViewModel* model) {
  // The old model loses its callbacks before the new one is hooked.
  if (model_ != nullptr) {
    model_->OnChanged = nullptr;
    model_->AskName = nullptr;
    model_->OnError = nullptr;
  }
  model_ = model;
  if (model_ != nullptr) {
    model_->OnChanged = [this] { Paint(); };
    model_->AskName = [this](const std::string& title, const std::string& proposed) {
      return AskName(title, proposed);
    };
    model_->OnError = [this](const std::string& text) { ShowError(text); };
  }
  Paint();
}

void TOsciItemsViewForm::SelectionToModel() {
  // Skipped while Paint is rebuilding the list from the model.
  if (model_ == nullptr || painting_) return;
  std::vector<int> rows;
  for (QTreeWidgetItem* item : list_->selectedItems()) rows.push_back(list_->indexOfTopLevelItem(item));
  QTreeWidgetItem* current = list_->currentItem();
  // -1 means no current item.
  model_->SetSelection(std::move(rows), current != nullptr ? list_->indexOfTopLevelItem(current) : -1);
}

void TOsciItemsViewForm::Paint() {
  painting_ = true;
  // With no model count is 0 and the list is emptied.
  const int count = model_ != nullptr ? static_cast<int>(model_->Rows().size()) : 0;
  while (list_->topLevelItemCount() > count) delete list_->takeTopLevelItem(0);
  while (list_->topLevelItemCount() < count) new QTreeWidgetItem(list_);
  // Items are reused by position: surplus items come off the top and every remaining row is
  // rewritten, so it does not matter which were removed.
  for (int i = 0; i < count; ++i) {
    const TOsciItemRow& row = model_->Rows()[static_cast<size_t>(i)];
    QTreeWidgetItem* item = list_->topLevelItem(i);
    item->setText(0, ToQt(row.Name));
    // Image + 1 is stored so a fresh item, whose empty data reads as 0, gets its icon for image 0
    // (stored as 1); an icon is set only when the image changed.
    if (item->data(0, Qt::UserRole).toInt() != row.Image + 1) {
      item->setData(0, Qt::UserRole, row.Image + 1);
      item->setIcon(0, ModelImage(row.Image));
    }
    // All selection is cleared here and the model's selection reapplied below.
    item->setSelected(false);
  }
  if (model_ != nullptr) {
    const int current = model_->Current();
    // NoUpdate moves the current item without touching the selection.
    if (current >= 0) list_->setCurrentItem(list_->topLevelItem(current), 0, QItemSelectionModel::NoUpdate);
    for (int row : model_->Selected()) list_->topLevelItem(row)->setSelected(true);
    if (QTreeWidgetItem* item = list_->currentItem()) list_->scrollToItem(item);
  }
  // Singular for one setting, "%1 recording settings" otherwise, including 0; empty with no model.
  count_->setText(model_ == nullptr ? QString()
                  : count == 1     ? QStringLiteral("1 recording setting")
                                   : QStringLiteral("%1 recording settings").arg(count));
  UpdateActions();
  painting_ = false;
}

void TOsciItemsViewForm::UpdateActions() {
  add_->setEnabled(model_ != nullptr && model_->Enabled(TOsciItemsAction::Add));
  remove_->setEnabled(model_ != nullptr && model_->Enabled(TOsciItemsAction::Remove));
  rename_->setEnabled(model_ != nullptr && model_->Enabled(TOsciItemsAction::Rename));
  select_->setEnabled(model_ != nullptr && model_->Enabled(TOsciItemsAction::Select));
}

std::optional<std::string> TOsciItemsViewForm::AskName(const std::string& title, const std::string& proposed) {
  // A set AnswerName answers instead of the dialog.
  if (AnswerName) return AnswerName(ToQt(title), ToQt(proposed));
  bool ok = false;
  const QString name =
      QInputDialog::getText(this, ToQt(title), QStringLiteral("Name:"), QLineEdit::Normal, ToQt(proposed), &ok);
  // A cancelled dialog yields no name.
  if (!ok) return std::nullopt;
  return FromQt(name);
}

void TOsciItemsViewForm::ShowError(const std::string& text) { ShowMessageBox(this, QMessageBox::Warning, text); }

void InstallQtOsciItemsViews() {
  TOsciItemsViewFactory::SetFormMaker([]() -> std::unique_ptr<IOsciItemsViewForm> {
    return std::make_unique<TOsciItemsViewForm>();
  });
}

void RemoveQtOsciItemsViews() { TOsciItemsViewFactory::SetFormMaker(nullptr); }
