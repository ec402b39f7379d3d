/*
 * Puts a TMessagesViewModel on screen. Columns and widths come from the model's column table, and
 * header clicks and the read and clear actions are passed to the model, whose OnChanged calls
 * Paint to redraw. Show detaches the old model's callback before taking the new one, and the
 * destructor detaches too, so a model never calls into a freed form. Paint reuses the existing
 * rows, only adding or dropping items to match the count.
 */
#include "ui/messages/MessagesViewForm.h"

#include <QHeaderView>

#include "ui/ListPanel.h"
#include "ui/QtText.h"

TMessagesViewForm::TMessagesViewForm() {
  QStringList captions;
  for (const auto& column : TMessagesViewModel::kColumns) captions << QString::fromLatin1(column.Caption);
  list_->setColumnCount(static_cast<int>(captions.size()));
  list_->setHeaderLabels(captions);
  for (int c = 0; c < captions.size(); ++c) list_->setColumnWidth(c, TMessagesViewModel::kColumns[c].Width);
  list_->header()->setSectionsClickable(true);
  connect(list_->header(), &QHeaderView::sectionClicked, this, [this](int column) {
    if (model_ != nullptr) model_->ClickColumn(static_cast<uint8_t>(column));
  });

  read_ = new QAction(QString::fromLatin1(TMessagesViewModel::kReadAction), this);
  clear_ = new QAction(QString::fromLatin1(TMessagesViewModel::kClearAction), this);
  // Each action is added to the toolbar and to the list widget as well.
  for (QAction* action : {read_, clear_}) {
    tools_->addAction(action);
    list_->addAction(action);
  }
  connect(read_, &QAction::triggered, this, [this] {
    if (model_ != nullptr) model_->ReadMessages();
  });
  connect(clear_, &QAction::triggered, this, [this] {
    if (model_ != nullptr) model_->ClearMessages();
  });
}

TMessagesViewForm::~TMessagesViewForm() {
  if (model_ != nullptr) model_->OnChanged = nullptr;
}

void TMessagesViewForm::Show(TMessagesViewModel* model) {
  if (model_ != nullptr) model_->OnChanged = nullptr;
  model_ = model;
  if (model_ != nullptr) model_->OnChanged = [this] { Paint(); };
  Paint();
}

void TMessagesViewForm::Paint() {
  const int count = model_ != nullptr ? static_cast<int>(model_->Rows().size()) : 0;
  while (list_->topLevelItemCount() > count) delete list_->takeTopLevelItem(0);
  while (list_->topLevelItemCount() < count) new QTreeWidgetItem(list_);
  for (int i = 0; i < count; ++i) {
    const TMessage& row = model_->Rows()[static_cast<size_t>(i)];
    QTreeWidgetItem* item = list_->topLevelItem(i);
    for (uint8_t c = 0; c < 3; ++c) item->setText(c, ToQt(TMessagesViewModel::Cell(row, c)));
  }
  // A SortColumn below zero means unsorted and hides the header's indicator; for example, 1 with
  // Descending shows a descending arrow on the second column.
  const int sorted = model_ != nullptr ? model_->SortColumn() : -1;
  list_->header()->setSortIndicatorShown(sorted >= 0);
  if (sorted >= 0) list_->header()->setSortIndicator(sorted, model_->Descending() ? Qt::DescendingOrder : Qt::AscendingOrder);
  read_->setEnabled(model_ != nullptr && !model_->Reading());
  clear_->setEnabled(model_ != nullptr && !model_->Reading());
  // One row reads "1 message", any other count such as 0 or 5 uses the plural, and with no model
  // the label is blank.
  count_->setText(model_ == nullptr ? QString()
                  : count == 1     ? QStringLiteral("1 message")
                                   : QStringLiteral("%1 messages").arg(count));
}

void InstallQtMessagesViews() {
  TMessagesViewFactory::SetFormMaker([]() -> std::unique_ptr<IMessagesViewForm> {
    return std::make_unique<TMessagesViewForm>();
  });
}

void RemoveQtMessagesViews() { TMessagesViewFactory::SetFormMaker(nullptr); }
