/*
 * The Qt form of the profile manager: a tree list shows the model's rows, and the tool bar actions
 * and a context-menu Join action all forward to TProfileManagerModel::Execute. Show swaps the
 * bound model and hooks its callbacks, so a change in the model calls Paint, and its questions,
 * messages and errors come up as dialogs. Paint brings the list's rows and each action's enabled
 * state in line with the model. With no model the list is empty and every action is disabled.
 */
#include "ui/curves/ProfileManagerForm.h"

#include <QHeaderView>
#include <QStyle>

#include "ui/ListActions.h"
#include "ui/QtMessageBox.h"
#include "ui/QtText.h"
#include "ui/curves/NewProfileDialog.h"

namespace {

// Maps each tool bar action to a standard style icon. Join, and any value the switch does not
// list, falls back to the list-view icon.
QStyle::StandardPixmap ActionIcon(TProfileAction action) {
  switch (action) {
    case TProfileAction::Load:
      return QStyle::SP_DialogOpenButton;
    case TProfileAction::Save:
      return QStyle::SP_DialogSaveButton;
    case TProfileAction::Upload:
      return QStyle::SP_ArrowUp;
    case TProfileAction::Download:
      return QStyle::SP_ArrowDown;
    case TProfileAction::Add:
      return QStyle::SP_FileIcon;
    case TProfileAction::Remove:
      return QStyle::SP_TrashIcon;
    case TProfileAction::Edit:
      return QStyle::SP_FileDialogDetailedView;
    case TProfileAction::Join:
      break;
  }
  return QStyle::SP_FileDialogListView;
}

}  // namespace

TProfileManagerMainForm::TProfileManagerMainForm()
    : list_(new QTreeWidget(panel_)), caption_(new QLabel(ToQt(TProfileManagerModel::kCaption), status_)) {
  setWindowTitle(ToQt(TProfileManagerModel::kCaption));
  panel_->setWindowTitle(windowTitle());
  AddBody(list_);
  AddStatus(caption_);

  const auto& columns = TProfileManagerModel::Columns();
  QStringList headers;
  for (const TProfileColumn& column : columns) headers << ToQt(column.Caption);
  list_->setColumnCount(static_cast<int>(columns.size()));
  list_->setHeaderLabels(headers);
  // The widths are the columns' own: the last one does not take the rest.
  list_->header()->setStretchLastSection(false);
  for (size_t i = 0; i < columns.size(); ++i) list_->setColumnWidth(static_cast<int>(i), columns[i].Width);
  list_->setRootIsDecorated(false);
  list_->setUniformRowHeights(true);
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // The actions added to list_, Join among them, make up its right-click menu.
  list_->setContextMenuPolicy(Qt::ActionsContextMenu);
  RouteListKeys(*list_);

  tools_->setToolButtonStyle(Qt::ToolButtonIconOnly);
  // Each tool bar action is kept under its enum value so that Paint can enable or disable it.
  for (TProfileAction action : TProfileManagerModel::ToolbarActions()) actions_[action] = MakeAction(action);
  // Joining works on a selection: the list's menu, not the tool bar.
  auto* join = new QAction(QStringLiteral("Join Profiles"), list_);
  list_->addAction(join);
  connect(join, &QAction::triggered, this, [this] {
    // Without a bound model, triggering does nothing.
    if (model_ != nullptr) model_->Execute(TProfileAction::Join);
  });
  actions_[TProfileAction::Join] = join;
}

TProfileManagerMainForm::~TProfileManagerMainForm() = default;

// Creates one tool bar action with the model's hint as its tool tip and status tip. Only Add gets
// a key, Insert. Triggering forwards the enum value to whichever model is bound at that moment.
QAction* TProfileManagerMainForm::MakeAction(TProfileAction action) {
  const QString hint = ToQt(TProfileManagerModel::Hint(action));
  QList<QKeySequence> keys;
  if (action == TProfileAction::Add) keys << QKeySequence(Qt::Key_Insert);
  QAction* qaction = AddListAction(*list_, *tools_, hint, keys);
  qaction->setIcon(style()->standardIcon(ActionIcon(action)));
  qaction->setToolTip(hint);
  qaction->setStatusTip(hint);
  connect(qaction, &QAction::triggered, this, [this, action] {
    if (model_ != nullptr) model_->Execute(action);
  });
  return qaction;
}

void TProfileManagerMainForm::Show(TProfileManagerModel* model) {
  // Unhooks the previous model first. Its callbacks capture this form, and if left in place they
  // would keep painting and opening dialogs here for a model the form no longer shows.
  if (model_ != nullptr) {
    model_->OnChanged = nullptr;
    model_->AskNewProfile = nullptr;
    model_->OnMessage = nullptr;
    model_->OnError = nullptr;
  }
  model_ = model;
  if (model_ != nullptr) {
    model_->OnChanged = [this] { Paint(); };
    // Over the window the panel is lent to.
    model_->AskNewProfile = [this](const TNewProfileQuestion& question) {
      return TNewProfileDialog::Ask(question, panel_);
    };
    model_->OnMessage = [this](const std::string& text) {
      ShowMessageBox(this, QMessageBox::Information, text);
    };
    model_->OnError = [this](const std::string& text) { ShowMessageBox(this, QMessageBox::Warning, text); };
  }
  // Paints at once, also when no model is bound, which empties the list and disables the actions.
  Paint();
}

void TProfileManagerMainForm::Paint() {
  // Reuses the items: extra ones are removed from the end, missing ones are appended, then every
  // row's texts are rewritten. For example, 5 items and 3 rows delete items 4 and 3 and rewrite
  // items 0 to 2.
  const int count = model_ != nullptr ? static_cast<int>(model_->Rows().size()) : 0;
  while (list_->topLevelItemCount() > count) delete list_->takeTopLevelItem(list_->topLevelItemCount() - 1);
  while (list_->topLevelItemCount() < count) new QTreeWidgetItem(list_);
  for (int i = 0; i < count; ++i) {
    const TProfileRow& row = model_->Rows()[static_cast<size_t>(i)];
    QTreeWidgetItem* item = list_->topLevelItem(i);
    item->setText(0, ToQt(row.Name));
    // The number stands in the first column after the name.
    item->setText(1, QString::number(row.Number));
  }
  // The model decides enablement per action, Join included.
  for (const auto& [action, qaction] : actions_) qaction->setEnabled(model_ != nullptr && model_->Enabled(action));
}


// Registers the maker with the factory, and each call gives a fresh form;
// RemoveQtProfileManagerViews sets it back to nullptr.
void InstallQtProfileManagerViews() {
  TProfileViewFactory::SetFormMaker([]() -> std::unique_ptr<IProfileManagerForm> {
    return std::make_unique<TProfileManagerMainForm>();
  });
}

void RemoveQtProfileManagerViews() { TProfileViewFactory::SetFormMaker(nullptr); }
