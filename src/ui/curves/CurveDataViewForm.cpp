/*
 * Shows one curve's grid in a QTableView through TCurveDataTable, which asks the
 * TCurveDataViewModel for each cell while it is painted. Grid row 0 is the header, and grid row
 * r+1 is table row r. TCurveDataViewForm binds a model in Show by setting its callbacks
 * (OnChanged, AskNumber, AskImportFile, OnError), and it clears them when another model or none
 * takes over. Paint pushes the model's state into the table, the selection and the actions while
 * painting_ is set, so the selection signals it raises do not come back through SelectionToModel.
 * Dialogs run through InDialog, which counts them so that a Release during a dialog puts off
 * deleteLater until the last dialog returns.
 */
#include "ui/curves/CurveDataViewForm.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QItemSelection>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/ListActions.h"
#include "ui/QtMessageBox.h"
#include "ui/QtText.h"
#include "ui/curves/BtnRightDlg.h"
#include "ui/shell/QtFileDialog.h"

void TCurveDataTable::Bind(TCurveDataViewModel* model) {
  // This is a reset, not row inserts: the view drops everything it knew and reads rows_ again, so
  // rows_ may change only between beginResetModel and endResetModel.
  beginResetModel();
  model_ = model;
  rows_ = Rows();
  endResetModel();
}

void TCurveDataTable::Refresh() {
  // A different row count needs a reset. For example, rows_ 10 with a model that now has 12 grid
  // rows (11 data rows) rebinds. With the same count, every cell and the header are only signalled
  // as changed, so new values and captions repaint without rebuilding the view.
  if (Rows() != rows_) return Bind(model_);
  // With no rows there is no last index to name, so only the header is signalled.
  if (rows_ > 0) emit dataChanged(index(0, 0), index(rows_ - 1, columnCount() - 1));
  emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

int TCurveDataTable::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int TCurveDataTable::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : TCurveDataViewModel::ColumnCount();
}

QVariant TCurveDataTable::data(const QModelIndex& index, int role) const {
  if (model_ == nullptr || !index.isValid()) return {};
  // Both display and edit take the same text, so an editor opens with the value the cell shows.
  if (role == Qt::DisplayRole || role == Qt::EditRole) return ToQt(model_->Cell(index.row() + 1, index.column()));
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
  return {};
}

QVariant TCurveDataTable::headerData(int section, Qt::Orientation orientation, int role) const {
  if (model_ == nullptr || orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  // The column captions are grid row 0 of the model.
  return ToQt(model_->Cell(0, section));
}

Qt::ItemFlags TCurveDataTable::flags(const QModelIndex& index) const {
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  // Only column 1 (column 0 numbers the points) takes edits, and only while the model says the
  // curve is editable.
  if (model_ != nullptr && model_->Editable() && index.column() == 1) flags |= Qt::ItemIsEditable;
  return flags;
}

bool TCurveDataTable::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (model_ == nullptr || role != Qt::EditRole || !index.isValid()) return false;
  // The typed text goes to the model unchanged. True is returned whatever the model makes of it,
  // and the cell then shows what Cell returns.
  model_->CellLeft(index.row() + 1, FromQt(value.toString()));
  return true;
}

TCurveDataViewForm::TCurveDataViewForm() : tools_(new QToolBar(this)), table_(new QTableView(this)) {
  // Closing does not delete the form; Release and InDialog decide when it goes.
  setAttribute(Qt::WA_DeleteOnClose, false);
  resize(380, 480);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(tools_);
  layout->addWidget(table_, 1);

  table_->setModel(&tableModel_);
  table_->verticalHeader()->hide();
  // Fixed row heights and column widths: nothing measures every row.
  table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // Every row gets the font's height plus 6 pixels.
  table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
  table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Interactive);
  table_->horizontalHeader()->setStretchLastSection(true);
  table_->setColumnWidth(0, 64);
  table_->setSelectionBehavior(QAbstractItemView::SelectItems);
  table_->setContextMenuPolicy(Qt::ActionsContextMenu);
  RouteListKeys(*table_);

  // AddListAction is given both the table and the toolbar. With the ActionsContextMenu policy, the
  // table's actions also form its context menu.
  add_ = MakeAction(QStringLiteral("AddPoints"), QStringLiteral("Add Points"),
                    {QKeySequence(Qt::CTRL | Qt::Key_A)}, TCurveDataAction::AddPoints);
  insert_ = MakeAction(QStringLiteral("InsertPoints"), QStringLiteral("Insert Points"),
                       {QKeySequence(Qt::CTRL | Qt::Key_I)}, TCurveDataAction::InsertPoints);
  remove_ = MakeAction(QStringLiteral("Remove Points"), QStringLiteral("Remove Points"),
                       {QKeySequence(Qt::Key_Delete)}, TCurveDataAction::RemovePoints);
  import_ = MakeAction(QStringLiteral("Import"), QStringLiteral("Import Curve Values"), {}, TCurveDataAction::Import);

  // A move of the current cell counts as well as a change of range, because a lone current cell
  // with no range still makes a one-row selection in SelectionToModel.
  connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { SelectionToModel(); });
  connect(table_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { SelectionToModel(); });
}

TCurveDataViewForm::~TCurveDataViewForm() {
  // Unbinding clears the model's callbacks, so the model cannot call into a destroyed form.
  if (model_ != nullptr) Show(nullptr);
}

QAction* TCurveDataViewForm::MakeAction(const QString& text, const QString& hint, const QList<QKeySequence>& keys,
                                        TCurveDataAction action) {
  QAction* qaction = AddListAction(*table_, *tools_, text, keys);
  qaction->setToolTip(hint);
  qaction->setStatusTip(hint);
  connect(qaction, &QAction::triggered, this, [this, action] {
    // With no model bound, a trigger does nothing.
    if (model_ != nullptr) model_->Execute(action);
  });
  return qaction;
}

void TCurveDataViewForm::closeEvent(QCloseEvent* event) {
  event->accept();
  // The list lets the window go after this event, not inside it.
  QMetaObject::invokeMethod(
      this,
      [this] {
        // OnClosed may be empty, for example after Release cleared it.
        if (OnClosed) OnClosed();
      },
      Qt::QueuedConnection);
}

void TCurveDataViewForm::Show(TCurveDataViewModel* model) {
  // The previous model's callbacks are cleared first, so it no longer paints or asks questions
  // through this form.
  if (model_ != nullptr) {
    model_->OnChanged = nullptr;
    model_->AskNumber = nullptr;
    model_->AskImportFile = nullptr;
    model_->OnError = nullptr;
  }
  model_ = model;
  tableModel_.Bind(model_);
  if (model_ != nullptr) {
    model_->OnChanged = [this] { Paint(); };
    model_->AskNumber = [this](TBtnRightDlgModel& dialog) { return AskNumber(dialog); };
    model_->AskImportFile = [this](const std::string& title, const std::string& filter, const std::string& ext) {
      return AskImportFile(title, filter, ext);
    };
    model_->OnError = [this](const std::string& text) { ShowMessageBox(this, QMessageBox::Warning, text); };
  }
  // Paint also runs for a null model; it then clears the caption and disables every action.
  Paint();
  // Only a bound model brings the window to the front; Show(nullptr) leaves it where it is.
  if (model_ != nullptr) Raise();
}

void TCurveDataViewForm::Raise() {
  show();
  raise();
  activateWindow();
}

void TCurveDataViewForm::Release() {
  // OnClosed is cleared first, so the window being let go reports no close. While a dialog is open
  // (dialogs_ > 0), the deleteLater is left to InDialog, because the dialog's exec still runs on
  // this form's stack.
  OnClosed = nullptr;
  if (model_ != nullptr) Show(nullptr);
  hide();
  released_ = true;
  if (dialogs_ == 0) deleteLater();
}

void TCurveDataViewForm::Paint() {
  painting_ = true;
  setWindowTitle(model_ != nullptr ? ToQt(model_->Caption()) : QString());
  const bool editable = model_ != nullptr && model_->Editable();
  // An editable curve starts an edit on a double-click, the edit key or any typing, and allows a
  // contiguous block of cells. A read-only curve allows no edits and a single cell.
  table_->setEditTriggers(editable ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                         QAbstractItemView::AnyKeyPressed
                                   : QAbstractItemView::NoEditTriggers);
  table_->setSelectionMode(editable ? QAbstractItemView::ContiguousSelection : QAbstractItemView::SingleSelection);
  // The table is refreshed before the selection is set, so the selection indexes the rows the
  // table now has.
  tableModel_.Refresh();
  SelectionFromModel();
  add_->setEnabled(model_ != nullptr && model_->Enabled(TCurveDataAction::AddPoints));
  insert_->setEnabled(model_ != nullptr && model_->Enabled(TCurveDataAction::InsertPoints));
  remove_->setEnabled(model_ != nullptr && model_->Enabled(TCurveDataAction::RemovePoints));
  import_->setEnabled(model_ != nullptr && model_->Enabled(TCurveDataAction::Import));
  painting_ = false;
}

void TCurveDataViewForm::SelectionToModel() {
  // Signals raised while Paint sets the selection are ignored.
  if (model_ == nullptr || painting_) return;
  const QItemSelection selection = table_->selectionModel()->selection();
  const QModelIndex current = table_->currentIndex();
  if (selection.isEmpty()) {
    // With no range, the current cell stands for the selection. For example, a current cell in
    // table row 4, column 1 selects grid rows 5 to 5 in column 1.
    if (current.isValid()) model_->Select(current.row() + 1, current.row() + 1, current.column());
    return;
  }
  // The ranges merge into one span from the smallest top to the largest bottom. For example,
  // ranges over table rows 2–3 and 6–7 send grid rows 3 to 8.
  int top = selection.first().top(), bottom = selection.first().bottom();
  for (const QItemSelectionRange& range : selection) {
    top = std::min(top, range.top());
    bottom = std::max(bottom, range.bottom());
  }
  // The column the selection was started in (the current cell's, when it
  // is part of it).
  const int column = selection.contains(current) ? current.column() : selection.first().left();
  model_->Select(top + 1, bottom + 1, column);
}

void TCurveDataViewForm::SelectionFromModel() {
  // An empty table has no index to select, so the selection is left as it is.
  if (model_ == nullptr || tableModel_.rowCount() == 0) return;
  const int column = model_->SelectedColumn();
  // Grid row f is table row f-1, so a count of n ends at table row f+n-2. For example, f 3 and n 4
  // select table rows 2 to 5.
  const QModelIndex first = tableModel_.index(model_->FirstSelectedRow() - 1, column);
  const QModelIndex last = tableModel_.index(model_->FirstSelectedRow() + model_->SelectedRowCount() - 2, column);
  const QItemSelection wanted(first, last);
  QItemSelectionModel& selection = *table_->selectionModel();
  // An equal selection is left untouched, so a repaint neither moves the current cell nor scrolls
  // the view.
  if (selection.selection() == wanted) return;
  selection.select(wanted, QItemSelectionModel::ClearAndSelect);
  // The current cell moves only when there is none or it sits in another column. NoUpdate keeps
  // the selection that was just set.
  if (!table_->currentIndex().isValid() || table_->currentIndex().column() != column)
    selection.setCurrentIndex(first, QItemSelectionModel::NoUpdate);
}

template <class T>
std::optional<T> TCurveDataViewForm::InDialog(const std::function<std::optional<T>()>& dialog) {
  // dialogs_ counts the dialogs that are running, including nested ones.
  ++dialogs_;
  const std::optional<T> answer = dialog();
  --dialogs_;
  // After a Release the model has been unbound, so the answer is dropped, and the last dialog to
  // return schedules the delete.
  if (!released_) return answer;
  if (dialogs_ == 0) deleteLater();
  return std::nullopt;
}

std::optional<int> TCurveDataViewForm::AskNumber(TBtnRightDlgModel& number) {
  return InDialog<int>([&]() -> std::optional<int> {
    // The dialog works on the number model itself, so on accept the model's Value is the answer;
    // Cancel or closing the dialog gives nullopt.
    TBtnRightDlg dialog(number, this);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return number.Value();
  });
}

std::optional<std::string> TCurveDataViewForm::AskImportFile(const std::string& title, const std::string& filter,
                                                             const std::string& extension) {
  // A set AnswerImportFile replaces the file dialog and does not count as a dialog.
  if (AnswerImportFile) return AnswerImportFile();
  const TQtFileDialogSetup setup{false, ToQt(filter), ToQt(extension), ToQt(title), {}};
  return InDialog<std::string>([&] { return AskFileWithDialog(this, setup); });
}

void InstallQtCurveDataViews() {
  // Each window gets its own new form.
  TCurveDataWindows::SetFormMaker([] { return TCurveDataFormPtr(new TCurveDataViewForm()); });
}

// Clearing the maker leaves TCurveDataWindows with no form maker.
void RemoveQtCurveDataViews() { TCurveDataWindows::SetFormMaker(nullptr); }
