/*
 * Debug filter editing: TFilterDialog shows one TDebugFilter as text fields and a None/Allow/Deny
 * radio group, and TFilterEditor lists a TDebugFilterList and edits it through that dialog. Tool
 * bar actions and shortcuts run Add, Insert, Edit and Delete; each changes the list, then Refill
 * rebuilds the rows from it. Selection flows both ways: the user's clicks set the list's selected
 * row, and Refill puts the list's selection back into the view. Insert, Edit and Delete need a
 * selected row and are disabled without one.
 */
#include "ui/log/FilterEditor.h"

#include <QAction>
#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/log/DebugFilter.h"
#include "ui/QtText.h"

TFilterDialog::TFilterDialog(QWidget* parent)
    : QDialog(parent),
      description_(new QLineEdit(this)),
      code_(new QLineEdit(this)),
      mask_(new QLineEdit(this)),
      action_(new QButtonGroup(this)) {
  setWindowTitle(QStringLiteral("Debug Filter"));
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Filter Description"), description_);
  form->addRow(QStringLiteral("Filter Code"), code_);
  form->addRow(QStringLiteral("Filter Mask"), mask_);
  auto* group = new QGroupBox(QStringLiteral("Filter Action"), this);
  auto* groupLayout = new QHBoxLayout(group);
  const char* names[] = {"None", "Allow", "Deny"};
  // Button ids 0 to 2 follow the names in order, so an action number picks its radio button
  // directly.
  for (int i = 0; i < 3; ++i) {
    auto* radio = new QRadioButton(QString::fromLatin1(names[i]), group);
    action_->addButton(radio, i);
    groupLayout->addWidget(radio);
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(group);
  layout->addWidget(buttons);
  Reset();
}

// The blank state for a new filter: code and mask 0, action None.
void TFilterDialog::Reset() {
  description_->setText(QStringLiteral("New Filter"));
  code_->setText(QStringLiteral("0"));
  mask_->setText(QStringLiteral("0"));
  SetAction(faNone);
}

void TFilterDialog::SetAction(int action) {
  // An id with no button leaves the current check as it is.
  if (QAbstractButton* button = action_->button(action)) button->setChecked(true);
}

void TFilterDialog::Fill(const TDebugFilter& filter) {
  description_->setText(ToQt(filter.Description));
  code_->setText(ToQt(FilterHex(filter.Code)));
  mask_->setText(ToQt(FilterHex(filter.Mask)));
  SetAction(filter.Action);
}

TDebugFilter TFilterDialog::Read() const {
  TDebugFilter filter;
  filter.Description = FromQt(description_->text());
  filter.Code = ParseFilterHex(FromQt(code_->text()));
  filter.Mask = ParseFilterHex(FromQt(mask_->text()));
  // checkedId is -1 when no radio button is checked; max turns that into 0, the id of "None".
  filter.Action = static_cast<uint8_t>(std::max(0, action_->checkedId()));
  return filter;
}

void TFilterDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Each time the dialog opens, focus lands on the selected description so typing replaces it.
  description_->setFocus();
  description_->selectAll();
}

TFilterEditor::TFilterEditor(TDebugFilterList& filters)
    : filters_(filters), list_(new QTreeWidget(this)), dialog_(new TFilterDialog(this)) {
  setWindowTitle(QStringLiteral("Debug Filter"));
  // The default hooks run the dialog modally and report errors in a critical box; both are members
  // that can be reassigned.
  ExecDialog = [](TFilterDialog& dialog) { return dialog.exec() == QDialog::Accepted; };
  ShowError = [this](const std::string& text) {
    QMessageBox::critical(this, QStringLiteral("Debug Filter"), ToQt(text));
  };

  list_->setColumnCount(4);
  list_->setHeaderLabels({QStringLiteral("Description"), QStringLiteral("Code"), QStringLiteral("Mask"),
                          QStringLiteral("Action")});
  list_->setRootIsDecorated(false);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);

  auto* toolbar = new QToolBar(this);
  auto* add = toolbar->addAction(QStringLiteral("Add"), this, [this] { Add(); });
  add->setToolTip(QStringLiteral("Add Filter"));
  insert_ = toolbar->addAction(QStringLiteral("Insert"), this, [this] { Insert(); });
  insert_->setToolTip(QStringLiteral("Insert Filter"));
  insert_->setShortcut(QKeySequence(Qt::Key_Insert));
  edit_ = toolbar->addAction(QStringLiteral("Edit"), this, [this] { Edit(); });
  edit_->setToolTip(QStringLiteral("Edit Filter"));
  edit_->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
  delete_ = toolbar->addAction(QStringLiteral("Delete"), this, [this] { Delete(); });
  delete_->setToolTip(QStringLiteral("Delete Filter"));
  delete_->setShortcut(QKeySequence(Qt::Key_Delete));
  // The shortcuts work only while focus is inside the editor, so the Insert, Enter and Delete keys
  // in other windows are left alone.
  for (QAction* a : {insert_, edit_, delete_}) a->setShortcutContext(Qt::WidgetWithChildrenShortcut);

  connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { Edit(); });
  connect(list_, &QTreeWidget::itemSelectionChanged, this, [this] {
    const int row = list_->currentItem() ? list_->indexOfTopLevelItem(list_->currentItem()) : -1;
    // A current item with nothing selected counts as no selection.
    filters_.Select(row >= 0 && !list_->selectedItems().isEmpty() ? std::optional<size_t>(row) : std::nullopt);
    UpdateActions();
  });

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(toolbar);
  layout->addWidget(list_);
  resize(480, 260);
  Refill();
}

bool TFilterEditor::ReadDialog(TDebugFilter& filter) {
  // On cancel it returns false and leaves filter untouched. An exception from Read, such as from
  // parsing the hex fields, is shown and also counts as a cancel.
  if (!ExecDialog(*dialog_)) return false;
  try {
    filter = dialog_->Read();
    return true;
  } catch (const std::exception& e) {
    ShowError(e.what());
    return false;
  }
}

// Adds a new filter from a reset dialog; this is the only row action that needs no selection.
void TFilterEditor::Add() {
  dialog_->Reset();
  TDebugFilter filter;
  if (!ReadDialog(filter)) return;
  filters_.Add(std::move(filter));
  Refill();
}

void TFilterEditor::Insert() {
  if (!filters_.Selected()) return;
  dialog_->Reset();
  TDebugFilter filter;
  if (!ReadDialog(filter)) return;
  filters_.Insert(std::move(filter));
  Refill();
}

void TFilterEditor::Edit() {
  if (!filters_.Selected()) return;
  // The dialog opens on the selected filter's values, and the result replaces that row.
  dialog_->Fill(filters_.Rows()[*filters_.Selected()]);
  TDebugFilter filter;
  if (!ReadDialog(filter)) return;
  filters_.Edit(std::move(filter));
  Refill();
}

void TFilterEditor::Delete() {
  if (!filters_.Selected()) return;
  filters_.Delete();
  Refill();
}

void TFilterEditor::Refill() {
  // Signals are blocked so that clear() and the new items don't emit itemSelectionChanged, which
  // would set the list's selection to none before SyncSelection reads it.
  const QSignalBlocker block(list_);
  list_->clear();
  for (const TDebugFilter& f : filters_.Rows()) {
    auto* item = new QTreeWidgetItem(list_);
    item->setText(0, ToQt(f.Description));
    item->setText(1, ToQt(FilterHex(f.Code)));
    item->setText(2, ToQt(FilterHex(f.Mask)));
    item->setText(3, ToQt(FilterActionText(f.Action)));
  }
  SyncSelection();
}

void TFilterEditor::SyncSelection() {
  if (const auto row = filters_.Selected()) {
    // This runs inside Refill's blocker, so selecting here doesn't call back into filters_.Select.
    QTreeWidgetItem* item = list_->topLevelItem(static_cast<int>(*row));
    list_->setCurrentItem(item);
    item->setSelected(true);
    // Focus moves to the list so the Enter and Delete shortcuts act on it.
    list_->setFocus();
  } else {
    list_->clearSelection();
  }
  UpdateActions();
}

void TFilterEditor::UpdateActions() {
  // The three row actions are enabled only while a row is selected.
  const bool selected = filters_.Selected().has_value();
  for (QAction* a : {insert_, edit_, delete_}) a->setEnabled(selected);
}
