/*
 * Fills a QTreeWidget, the toolbar and a popup menu from a TCurveListViewModel, and sends actions
 * and selections back to it. Show hooks the model's callbacks: OnChanged repaints, while
 * ShowWizard, AskYesNo and AskNumber run the wizard dialog, a question box and an integer box
 * unless a test's Answer function is set. Paint rebuilds the items and the selection from the
 * model's rows while painting_ is set, so the selection signals it raises are not sent back. Each
 * action is kept in actions_ under its TCurveListAction value, and UpdateActions uses that slot to
 * ask the model whether the action is enabled.
 */
#include "ui/curves/CurveListViewForm.h"

#include <QApplication>
#include <QHeaderView>
#include <QInputDialog>
#include <QMessageBox>
#include <QStyle>

#include "curves/CurveWizardForm.h"
#include "ui/ListActions.h"
#include "ui/ListPanel.h"
#include "ui/QtMessageBox.h"
#include "ui/QtText.h"
#include "ui/curves/CurveWizardDialog.h"
#include "ui/tree/TreeAppWindow.h"

TCurveListViewForm::TCurveListViewForm() : popup_(new QMenu(this)) {
  QStringList headers;
  // Captions and widths both come from the model's column table, so column i of the list is
  // kColumns[i].
  for (const TCurveListColumn& column : TCurveListViewModel::kColumns) headers << column.Caption;
  list_->setColumnCount(static_cast<int>(headers.size()));
  list_->setHeaderLabels(headers);
  list_->header()->setStretchLastSection(false);
  for (int i = 0; i < list_->columnCount(); ++i) list_->setColumnWidth(i, TCurveListViewModel::kColumns[i].Width);
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list_->setContextMenuPolicy(Qt::CustomContextMenu);
  RouteListKeys(*list_);
  // The popup opens at the click point, mapped from the viewport to the screen.
  connect(list_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { popup_->popup(list_->viewport()->mapToGlobal(at)); });

  using A = TCurveListAction;
  // The nine MakeAction calls below fill the nine slots of actions_, one per TCurveListAction
  // value.
  MakeAction(A::NewCurve, QStringLiteral("Curv&e"), QStringLiteral("New Curve"), {});
  MakeAction(A::EditProperties, QStringLiteral("Edit Properties"), {}, {});
  MakeAction(A::JoinCurves, QStringLiteral("JoinCurves"), QStringLiteral("Join Curves"), {});
  MakeAction(A::Delete, QStringLiteral("Delete"), {}, {QKeySequence(Qt::Key_Delete)});
  MakeAction(A::Read, QStringLiteral("Read Object Sector"), {}, {})
      ->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
  MakeAction(A::Write, QStringLiteral("Write Object Sector"), QStringLiteral("Write Curve Sector"), {})
      ->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
  MakeAction(A::Select, QStringLiteral("Select"), {}, {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
  MakeAction(A::NewInputTable, QStringLiteral("MT&InputTable"), QStringLiteral("New MT Input Table"), {});
  MakeAction(A::NewStateTable, QStringLiteral("MT&StateTable"), QStringLiteral("New MT State Table"), {});
  Action(A::Read).setObjectName(QStringLiteral("BM_UPLOAD"));
  Action(A::Write).setObjectName(QStringLiteral("BM_DOWNLOAD"));
  // The tables have their entries in the popup menu only.
  tools_->removeAction(&Action(A::NewInputTable));
  tools_->removeAction(&Action(A::NewStateTable));
  // The New submenu holds the curve entry and both table entries.
  QMenu* newMenu = popup_->addMenu(QStringLiteral("&New"));
  newMenu->addAction(&Action(A::NewCurve));
  newMenu->addAction(&Action(A::NewInputTable));
  newMenu->addAction(&Action(A::NewStateTable));
  popup_->addAction(&Action(A::Delete));
  popup_->addAction(&Action(A::EditProperties));

  connect(list_, &QTreeWidget::itemSelectionChanged, this, [this] { SelectionToModel(); });
  connect(list_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
    if (model_ == nullptr) return;
    // A double-click makes that one row the model's selection before Select runs, whatever the
    // list had selected.
    model_->SetSelection({list_->indexOfTopLevelItem(item)});
    model_->Execute(TCurveListAction::Select);
  });
}

// Unbinding clears the model's callbacks, so the model cannot call into a destroyed form.
TCurveListViewForm::~TCurveListViewForm() { Show(nullptr); }

QAction* TCurveListViewForm::MakeAction(TCurveListAction action, const QString& text, const QString& hint,
                                        const QList<QKeySequence>& keys) {
  QAction* qaction = AddListAction(*list_, *tools_, text, keys);
  // Without a hint, the tooltip stays as Qt derives it from the text.
  if (!hint.isEmpty()) {
    qaction->setToolTip(hint);
    qaction->setStatusTip(hint);
  }
  connect(qaction, &QAction::triggered, this, [this, action] {
    if (model_ == nullptr) return;
    // Ctrl is read at the moment the action fires, from CtrlHeld if it is set and otherwise from
    // the keyboard modifiers, and every action passes it to the model.
    const bool ctrl = CtrlHeld ? CtrlHeld() : (QApplication::keyboardModifiers() & Qt::ControlModifier) != 0;
    model_->Execute(action, ctrl);
  });
  // The action's enum value is its slot, which is also what Action and UpdateActions index by.
  actions_[static_cast<size_t>(action)] = qaction;
  return qaction;
}

void TCurveListViewForm::Show(TCurveListViewModel* model) {
  // The previous model's callbacks are cleared first, so it no longer paints or asks questions
  // through this form.
  if (model_ != nullptr) {
    model_->OnChanged = nullptr;
    model_->ShowWizard = nullptr;
    model_->AskYesNo = nullptr;
    model_->AskNumber = nullptr;
    model_->OnError = nullptr;
  }
  model_ = model;
  if (model_ != nullptr) {
    model_->OnChanged = [this] { Paint(); };
    model_->ShowWizard = [this](TCurveWizardForm& form) {
      if (AnswerWizard) return AnswerWizard(form);
      TCurveWizardDialog dialog(form, this);
      return dialog.exec() == QDialog::Accepted;
    };
    model_->AskYesNo = [this](const std::string& text) {
      if (AnswerYesNo) return AnswerYesNo(text);
      // Only Yes gives true; No or closing the box gives false.
      return QMessageBox::question(this, QStringLiteral("Dravoneth"), ToQt(text)) == QMessageBox::Yes;
    };
    model_->AskNumber = [this](const std::string& title, const std::string& text, int min, int max,
                               int initial) -> std::optional<int> {
      if (AnswerNumber) return AnswerNumber(min, max, initial);
      bool ok = false;
      // getInt keeps the answer between min and max in steps of 1; ok is false on cancel, and that
      // becomes nullopt.
      const int value = QInputDialog::getInt(this, ToQt(title), ToQt(text), initial, min, max, 1, &ok);
      return ok ? std::optional<int>(value) : std::nullopt;
    };
    model_->OnError = [this](const std::string& text) { ShowMessageBox(this, QMessageBox::Warning, text); };
  }
  Paint();
}

void TCurveListViewForm::SelectionToModel() {
  // Selection signals that Paint raises are ignored.
  if (model_ == nullptr || painting_) return;
  std::vector<int> rows;
  for (QTreeWidgetItem* item : list_->selectedItems()) rows.push_back(list_->indexOfTopLevelItem(item));
  model_->SetSelection(std::move(rows));
}

void TCurveListViewForm::Paint() {
  painting_ = true;
  const int count = model_ != nullptr ? static_cast<int>(model_->Rows().size()) : 0;
  while (list_->topLevelItemCount() > count) delete list_->takeTopLevelItem(0);
  while (list_->topLevelItemCount() < count) new QTreeWidgetItem(list_);
  for (int i = 0; i < count; ++i) {
    const TCurveListRow& row = model_->Rows()[static_cast<size_t>(i)];
    QTreeWidgetItem* item = list_->topLevelItem(i);
    item->setText(0, ToQt(row.Name));
    item->setText(1, ToQt(row.Nr));
    item->setText(2, ToQt(row.Type));
    item->setText(3, ToQt(row.Parameter));
    // UserRole holds Image + 1 because an item never given an icon reads 0, which must differ from
    // image 0. The icon is set only when the image changes.
    if (item->data(0, Qt::UserRole).toInt() != row.Image + 1) {
      item->setData(0, Qt::UserRole, row.Image + 1);
      item->setIcon(0, ModelImage(row.Image));
    }
    // Every item is unselected here, and the model's selection is applied after the loop.
    item->setSelected(false);
  }
  if (model_ != nullptr)
    for (int row : model_->Selected()) list_->topLevelItem(row)->setSelected(true);
  // No text without a model, "1 curve" for one curve, and otherwise, for example, "3 curves" or "0
  // curves".
  count_->setText(model_ == nullptr ? QString()
                  : count == 1     ? QStringLiteral("1 curve")
                                   : QStringLiteral("%1 curves").arg(count));
  UpdateActions();
  painting_ = false;
}

void TCurveListViewForm::UpdateActions() {
  for (size_t i = 0; i < actions_.size(); ++i)
    actions_[i]->setEnabled(model_ != nullptr && model_->Enabled(static_cast<TCurveListAction>(i)));
}

void InstallQtCurveListViews() {
  TCurveListViewFactory::SetFormMaker([]() -> std::unique_ptr<ICurveListViewForm> {
    return std::make_unique<TCurveListViewForm>();
  });
}

void RemoveQtCurveListViews() { TCurveListViewFactory::SetFormMaker(nullptr); }
