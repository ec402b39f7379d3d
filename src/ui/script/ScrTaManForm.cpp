/*
 * Shows the rows of a TScrTaManList in a three-column tree and lets the user abort the selected
 * task. The list object is created last in the constructor, with a callback to Refresh, and it is
 * the source of every row. The form itself answers abort confirmations and beeps unless another
 * IScrTaManQuestions is passed in. Each Refresh rebuilds the tree from scratch and restores the
 * selection by task ID.
 */
#include "ui/script/ScrTaManForm.h"

#include <QApplication>
#include <QHeaderView>
#include <QMessageBox>
#include <QVBoxLayout>

#include "ui/QtText.h"

namespace {
// Column indices of the tree, in header order.
enum TColumn { cID, cScript, cState };
// The script name leaves this much of its column free.
constexpr int kNameMargin = 12;
}  // namespace

TScrTaManForm::TScrTaManForm(TScriptTaskManager& manager, IScrTaManQuestions* questions) {
  setWindowTitle(QString::fromLatin1(TScrTaManList::kCaption));
  resize(480, 260);
  auto* layout = new QVBoxLayout(this);
  list_ = new QTreeWidget(this);
  list_->setObjectName(QStringLiteral("ScriptTaskList"));
  list_->setHeaderLabels({QStringLiteral("ID"), QStringLiteral("Script"), QStringLiteral("State")});
  list_->setRootIsDecorated(false);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setColumnWidth(cID, 50);
  list_->setColumnWidth(cScript, 300);
  layout->addWidget(list_, 1);
  abort_ = new QPushButton(QStringLiteral("Abort task"), this);
  connect(abort_, &QPushButton::clicked, this, [this] { AbortSelected(); });
  layout->addWidget(abort_, 0, Qt::AlignRight);
  // Created only after list_ exists, because its callback Refresh works on the tree; with a null
  // questions argument, the form's own private overrides answer.
  rows_ = std::make_unique<TScrTaManList>(manager, questions ? *questions : *this, [this] { Refresh(); });
}

// The row list is released first, while the tree and the form's question overrides are still in
// place.
TScrTaManForm::~TScrTaManForm() { rows_.reset(); }

void TScrTaManForm::Refresh() {
  // rows_ is null until the constructor's last line and after the destructor resets it, and
  // Refresh does nothing then.
  if (!rows_) return;
  QTreeWidgetItem* selected = list_->currentItem();
  const QString selectedID = selected ? selected->text(cID) : QString();
  list_->clear();
  // Names are elided in the middle to fit the Script column less kNameMargin, so 300 − 12 = 288
  // pixels; the full name stays in the tooltip.
  const int nameWidth = std::max(list_->columnWidth(cScript) - kNameMargin, 0);
  for (const TScrTaManRow& row : rows_->Rows()) {
    auto* item = new QTreeWidgetItem(list_);
    item->setText(cID, QString::number(row.id));
    item->setText(cScript, list_->fontMetrics().elidedText(ToQt(row.scriptName), Qt::ElideMiddle, nameWidth));
    item->setToolTip(cScript, ToQt(row.scriptName));
    item->setText(cState, ToQt(row.state));
    // The ID text is compared because clear() deleted the old items; an empty ID means nothing was
    // selected.
    if (!selectedID.isEmpty() && item->text(cID) == selectedID) list_->setCurrentItem(item);
  }
}

void TScrTaManForm::AbortSelected() {
  QTreeWidgetItem* selected = list_->currentItem();
  std::optional<uint32_t> id;
  // A current item that is not selected counts as no choice, and AbortTask then receives an empty
  // optional.
  if (selected != nullptr && selected->isSelected()) id = selected->text(cID).toUInt();
  rows_->AbortTask(id);
  Refresh();
}

bool TScrTaManForm::AskWarningYesNo(const std::string& text) {
  // No is the default button, so pressing Enter does not confirm.
  return QMessageBox::warning(this, windowTitle(), ToQt(text), QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
         QMessageBox::Yes;
}

void TScrTaManForm::Beep() { QApplication::beep(); }
