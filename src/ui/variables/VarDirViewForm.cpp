/*
 * The section list's Qt form, built on the shared list panel: a two-column list with Add, Delete
 * and Select actions, each of which calls the model's Execute. Show moves the change, name-prompt
 * and error callbacks from the previous model to the new one. Paint copies rows, icons, selection,
 * count and action states into the widgets with painting_ set, so the selection change it makes is
 * not sent back. AskName answers the model's name requests with AnswerName when that is set, and
 * with an input dialog otherwise.
 */
#include "ui/variables/VarDirViewForm.h"

#include <QHeaderView>
#include <QInputDialog>

#include "ui/ListActions.h"
#include "ui/ListPanel.h"
#include "ui/QtMessageBox.h"
#include "ui/QtText.h"
#include "ui/tree/TreeAppWindow.h"

TVarDirViewForm::TVarDirViewForm() {
  list_->setColumnCount(2);
  list_->setHeaderLabels({QStringLiteral("Section"), QStringLiteral("Attributes")});
  list_->setColumnWidth(0, 200);
  list_->setColumnWidth(1, 80);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  RouteListKeys(*list_);

  add_ = MakeAction(QStringLiteral("Add Section"), {QKeySequence(Qt::Key_Insert)}, TVarDirAction::Add);
  delete_ = MakeAction(QStringLiteral("Delete Section"), {QKeySequence(Qt::Key_Delete)}, TVarDirAction::Delete);
  // Return and Enter open the current section.
  select_ = MakeAction(QStringLiteral("Select"), {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)},
                       TVarDirAction::Select);

  connect(list_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    if (model_ == nullptr || painting_) return;
    model_->Select(item != nullptr ? list_->indexOfTopLevelItem(item) : -1);
  });
  // The clicked row is selected first, so Select acts on that row even if the selection has not
  // yet reached the model.
  connect(list_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
    if (model_ == nullptr) return;
    model_->Select(list_->indexOfTopLevelItem(item));
    model_->Execute(TVarDirAction::Select);
  });
}

TVarDirViewForm::~TVarDirViewForm() = default;

// The action runs the model's Execute only while a model is shown.
QAction* TVarDirViewForm::MakeAction(const QString& text, const QList<QKeySequence>& keys, TVarDirAction action) {
  QAction* qaction = AddListAction(*list_, *tools_, text, keys);
  connect(qaction, &QAction::triggered, this, [this, action] {
    if (model_ != nullptr) model_->Execute(action);
  });
  return qaction;
}

// The old model loses every callback before the pointer changes, so it never calls into this form
// again.
void TVarDirViewForm::Show(TVarDirViewModel* model) {
  if (model_ != nullptr) {
    model_->OnChanged = nullptr;
    model_->AskName = nullptr;
    model_->OnError = nullptr;
  }
  model_ = model;
  if (model_ != nullptr) {
    model_->OnChanged = [this] { Paint(); };
    model_->AskName = [this](const std::string& title, const std::string& prompt) { return AskName(title, prompt); };
    model_->OnError = [this](const std::string& text) { ShowError(text); };
  }
  Paint();
}

void TVarDirViewForm::Paint() {
  painting_ = true;
  const int count = model_ != nullptr ? static_cast<int>(model_->Rows().size()) : 0;
  while (list_->topLevelItemCount() > count) delete list_->takeTopLevelItem(0);
  while (list_->topLevelItemCount() < count) new QTreeWidgetItem(list_);
  for (int i = 0; i < count; ++i) {
    const TVarDirRow& row = model_->Rows()[static_cast<size_t>(i)];
    QTreeWidgetItem* item = list_->topLevelItem(i);
    item->setText(0, ToQt(row.Name));
    item->setText(1, ToQt(row.Attributes));
    // UserRole stores Image + 1, so the icon is set only when the image changes; a new item has no
    // data and reads as 0, which differs from image 0 stored as 1, so it still gets its icon.
    if (item->data(0, Qt::UserRole).toInt() != row.Image + 1) {
      item->setData(0, Qt::UserRole, row.Image + 1);
      item->setIcon(0, ModelImage(row.Image));
    }
  }
  const int selected = model_ != nullptr ? model_->Selected() : -1;
  // Raises currentItemChanged, which painting_ keeps from reaching the model.
  list_->setCurrentItem(selected >= 0 ? list_->topLevelItem(selected) : nullptr);
  if (QTreeWidgetItem* item = list_->currentItem()) list_->scrollToItem(item);
  // With three rows this reads "3 sections"; without a model it is empty.
  count_->setText(model_ != nullptr ? QStringLiteral("%1 sections").arg(count) : QString());
  UpdateActions();
  painting_ = false;
}

void TVarDirViewForm::UpdateActions() {
  add_->setEnabled(model_ != nullptr && model_->Enabled(TVarDirAction::Add));
  delete_->setEnabled(model_ != nullptr && model_->Enabled(TVarDirAction::Delete));
  select_->setEnabled(model_ != nullptr && model_->Enabled(TVarDirAction::Select));
}

// AnswerName gets only the title; in the dialog, Cancel gives nullopt and OK with an empty field
// gives an empty string.
std::optional<std::string> TVarDirViewForm::AskName(const std::string& title, const std::string& prompt) {
  if (AnswerName) return AnswerName(ToQt(title));
  bool ok = false;
  const QString name = QInputDialog::getText(this, ToQt(title), ToQt(prompt), QLineEdit::Normal, QString(), &ok);
  if (!ok) return std::nullopt;
  return FromQt(name);
}

void TVarDirViewForm::ShowError(const std::string& text) { ShowMessageBox(this, QMessageBox::Warning, text); }

// Section lists get this form through the factory; RemoveQtVariableDirViews clears the maker.
void InstallQtVariableDirViews() {
  TVarDirViewFactory::SetFormMaker([]() -> std::unique_ptr<IVarDirViewForm> {
    return std::make_unique<TVarDirViewForm>();
  });
}

void RemoveQtVariableDirViews() { TVarDirViewFactory::SetFormMaker(nullptr); }
