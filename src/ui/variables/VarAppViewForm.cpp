/*
 * The variable list's Qt form: a toolbar and context menu of actions over a five-column tree, a
 * status bar, a line editor floating over the selected row's Value cell, and a separate property
 * inspector window. Show moves the model's change and error callbacks, and the inspector's, from
 * the previous model to the new one and binds the inspector's setter. Paint copies the model's
 * rows, column widths, selection, edit text and action states into the widgets with painting_ set,
 * so the signals those changes raise are not sent back to the model. Keys on the list and the
 * editor are caught in eventFilter and turned into model calls.
 */
#include "ui/variables/VarAppViewForm.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>
#include <QVBoxLayout>

#include "ui/QtMessageBox.h"
#include "ui/QtText.h"
#include "variables/VarAppViewModel.h"

namespace {

// The order must match the texts array in Paint and the two column indices below.
const char* const kColumns[] = {"Name", "Value", "Type", "Address", "Scale"};
constexpr int kAddressColumn = 3;
constexpr int kValueColumn = 1;

}  // namespace

// The editor's parent is the list's viewport, so its geometry uses the same coordinates
// visualItemRect returns; the inspector has no parent and lives as long as this form through the
// unique_ptr.
TVarAppViewForm::TVarAppViewForm()
    : panel_(new QWidget(this)),
      statusBar_(new QWidget(this)),
      toolBar_(new QToolBar(panel_)),
      list_(new QTreeWidget(panel_)),
      editor_(new QLineEdit(list_->viewport())),
      count_(new QLabel(statusBar_)),
      status_(new QLabel(statusBar_)),
      newButton_(new QToolButton(panel_)),
      cyclicButton_(new QToolButton(panel_)),
      inspector_(std::make_unique<TPropertyInspector>()),
      panelControl_(*panel_),
      statusControl_(*statusBar_) {
  hide();
  auto* layout = new QVBoxLayout(panel_);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(toolBar_);
  layout->addWidget(list_, 1);
  auto* bar = new QHBoxLayout(statusBar_);
  bar->setContentsMargins(2, 0, 2, 0);
  bar->addWidget(count_);
  bar->addWidget(status_, 1);

  list_->setColumnCount(5);
  QStringList headers;
  for (const char* column : kColumns) headers << QString::fromLatin1(column);
  list_->setHeaderLabels(headers);
  list_->headerItem()->setTextAlignment(kAddressColumn, Qt::AlignRight | Qt::AlignVCenter);
  list_->setRootIsDecorated(false);
  list_->setUniformRowHeights(true);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  // The list filter catches keys, the viewport filter catches resizes, and the editor filter
  // catches Enter, Escape and double-clicks.
  list_->installEventFilter(this);
  list_->viewport()->installEventFilter(this);
  editor_->installEventFilter(this);
  editor_->hide();

  // Turns a model member function into a slot that does nothing while no model is shown;
  // run(&TVarAppViewModel::ReadAll) calls model_->ReadAll().
  const auto run = [this](auto call) {
    return [this, call] {
      if (model_ != nullptr) (model_->*call)();
    };
  };
  read_ = AddAction(QStringLiteral("Read Variable"),
                    {QKeySequence(Qt::CTRL | Qt::Key_R), QKeySequence(Qt::CTRL | Qt::Key_Left)},
                    run(&TVarAppViewModel::ReadSelected));
  write_ = AddAction(QStringLiteral("Write Variable"),
                     {QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence(Qt::CTRL | Qt::Key_Right)},
                     run(&TVarAppViewModel::WriteSelected));
  readAll_ = AddAction(QStringLiteral("Read All"), {}, run(&TVarAppViewModel::ReadAll));
  remove_ =
      AddAction(QStringLiteral("&Remove"), {QKeySequence(Qt::Key_Delete)}, run(&TVarAppViewModel::RemoveSelected));
  copy_ =
      AddAction(QStringLiteral("Copy Var"), {QKeySequence(Qt::CTRL | Qt::Key_C), QKeySequence(Qt::CTRL | Qt::Key_Down)},
                run(&TVarAppViewModel::CopySelected));
  properties_ = AddAction(QStringLiteral("Edit &Properties"), {}, run(&TVarAppViewModel::EditProperties));
  // Widths are stored before the toggle so that the model keeps any width the user dragged before
  // it changes the columns.
  details_ = AddAction(QStringLiteral("Show Details"), {}, [this] {
    if (model_ == nullptr) return;
    KeepWidths();
    model_->ToggleDetails();
  });

  // The drop-down button creates the numeric type chosen last.
  auto* newMenu = new QMenu(panel_);
  // Every entry creates its type through the model; only numeric entries become the button's
  // default afterwards.
  for (const TNewVarEntry& entry : TVarAppViewModel::NewEntries()) {
    auto* action = new QAction(QString::fromLatin1(entry.Caption), panel_);
    const std::string typeName = entry.TypeName;
    const bool numeric = entry.Numeric;
    connect(action, &QAction::triggered, this, [this, action, typeName, numeric] {
      if (model_ != nullptr) model_->NewVariable(typeName);
      if (numeric && newButton_->defaultAction() != action) newButton_->setDefaultAction(action);
    });
    newMenu->addAction(action);
    newActions_.push_back(action);
  }
  newButton_->setMenu(newMenu);
  newButton_->setPopupMode(QToolButton::MenuButtonPopup);
  // The menu's first entry is the default until a numeric entry is chosen; this needs NewEntries
  // to be non-empty.
  newButton_->setDefaultAction(newActions_.front());
  cyclicButton_->setText(QStringLiteral("Cyclic"));
  cyclicButton_->setToolTip(QStringLiteral("Read All Variables Cyclically"));
  cyclicButton_->setCheckable(true);
  // Paint's setChecked raises toggled, and the painting_ check keeps that from being written back
  // as a user choice.
  connect(cyclicButton_, &QToolButton::toggled, this, [this](bool down) {
    if (model_ != nullptr && !painting_) model_->SetCyclic(down);
  });
  toolBar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
  toolBar_->addActions({read_, write_, readAll_});
  toolBar_->addWidget(cyclicButton_);
  toolBar_->addSeparator();
  toolBar_->addActions({copy_, remove_});
  toolBar_->addWidget(newButton_);
  toolBar_->addSeparator();
  toolBar_->addActions({properties_, details_});

  // The context menu's "New Variable" opens the same menu as the toolbar's drop-down button.
  auto* newEntry = new QAction(QStringLiteral("New Variable"), panel_);
  newEntry->setMenu(newMenu);
  list_->addActions({read_, write_, readAll_, copy_, remove_, newEntry, properties_, details_});
  list_->setContextMenuPolicy(Qt::ActionsContextMenu);

  connect(list_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    // -1 stands for no current row.
    if (model_ != nullptr && !painting_) model_->Select(item != nullptr ? list_->indexOfTopLevelItem(item) : -1);
  });
  connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] {
    if (model_ != nullptr) model_->EditProperties();
  });
  connect(editor_, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (model_ != nullptr) model_->EditChanged(FromQt(text));
  });
  connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { PlaceEditor(); });
  // Widths dragged by the user are handed to the model, but not the widths Paint sets; the editor
  // follows the resized Value column either way.
  connect(list_->header(), &QHeaderView::sectionResized, this, [this] {
    if (!painting_) KeepWidths();
    PlaceEditor();
  });
  Paint();
}

// Unbinding clears the model's callbacks, which capture this form and would otherwise outlive it.
TVarAppViewForm::~TVarAppViewForm() {
  if (model_ != nullptr) Show(nullptr);
}

// With WidgetWithChildrenShortcut the keys work only while the focus is inside the panel; actions_
// keeps the action so Action can find it by caption.
QAction* TVarAppViewForm::AddAction(const QString& caption, const QList<QKeySequence>& keys,
                                    std::function<void()> run) {
  auto* action = new QAction(caption, panel_);
  action->setShortcuts(keys);
  action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  panel_->addAction(action);
  connect(action, &QAction::triggered, this, std::move(run));
  actions_.push_back(action);
  return action;
}

// Matches the exact text, ampersands included ("&Remove", not "Remove"), looking through the
// toolbar actions before the new-variable entries.
QAction* TVarAppViewForm::Action(const QString& caption) const {
  for (QAction* action : actions_)
    if (action->text() == caption) return action;
  for (QAction* action : newActions_)
    if (action->text() == caption) return action;
  return nullptr;
}

// The old model stores its widths and loses its callbacks before the pointer changes, so it never
// calls into this form again.
void TVarAppViewForm::Show(TVarAppViewModel* model) {
  if (model_ != nullptr) {
    KeepWidths();
    model_->OnChanged = nullptr;
    model_->OnError = nullptr;
    model_->Inspector().OnChanged = nullptr;
    model_->Inspector().OnError = nullptr;
  }
  model_ = model;
  if (model_ != nullptr) {
    model_->OnChanged = [this] { Paint(); };
    model_->OnError = [this](const std::string& text) { ShowMessageBox(this, QMessageBox::Warning, text); };
    model_->Inspector().OnChanged = [this] { inspector_->Paint(); };
    model_->Inspector().OnError = [this](const std::string& text) { ShowMessageBox(this, QMessageBox::Warning, text); };
    // The setter checks model_ when it is called, not when it is bound.
    inspector_->Bind(&model_->Inspector(), [this](int row, const std::string& text) {
      return model_ != nullptr && model_->SetProperty(row, text);
    });
  } else {
    inspector_->Bind(nullptr, nullptr);
  }
  Paint();
}

// Hands the list's current column widths to the model, which gives them back through ColumnWidths
// in Paint.
void TVarAppViewForm::KeepWidths() {
  if (model_ == nullptr) return;
  std::array<int, TVariableClient::kColumns> widths{};
  for (int i = 0; i < TVariableClient::kColumns; ++i) widths[static_cast<size_t>(i)] = list_->columnWidth(i);
  model_->KeepWidths(widths);
}

void TVarAppViewForm::Paint() {
  painting_ = true;
  const bool live = model_ != nullptr;
  // A reference to an empty vector lets the code below handle the no-model case as zero rows.
  static const std::vector<TVarRow> none;
  const std::vector<TVarRow>& rows = live ? model_->Rows() : none;
  while (list_->topLevelItemCount() > static_cast<int>(rows.size())) delete list_->takeTopLevelItem(0);
  while (list_->topLevelItemCount() < static_cast<int>(rows.size()))
    (new QTreeWidgetItem(list_))->setTextAlignment(kAddressColumn, Qt::AlignRight | Qt::AlignVCenter);
  for (size_t i = 0; i < rows.size(); ++i) {
    QTreeWidgetItem* item = list_->topLevelItem(static_cast<int>(i));
    const TVarRow& row = rows[i];
    const std::string* texts[] = {&row.Name, &row.Value, &row.Type, &row.Address, &row.Scale};
    for (int c = 0; c < 5; ++c)
      if (item->text(c) != ToQt(*texts[c])) item->setText(c, ToQt(*texts[c]));
  }
  if (live) {
    const auto widths = model_->ColumnWidths();
    for (int c = 0; c < TVariableClient::kColumns; ++c) {
      // The header keeps a minimum width: a hidden detail column is hidden, not narrow.
      const int width = widths[static_cast<size_t>(c)];
      // A width of 0 from the model hides the column; any other width is applied.
      list_->setColumnHidden(c, width == 0);
      if (width > 0 && list_->columnWidth(c) != width) list_->setColumnWidth(c, width);
    }
    const int selected = model_->Selected();
    // Raises currentItemChanged, which painting_ keeps from reaching the model.
    list_->setCurrentItem(selected >= 0 ? list_->topLevelItem(selected) : nullptr);
    const QString edit = ToQt(model_->EditText());
    // Compared first because setText moves the cursor and clears the modified flag of text being
    // typed.
    if (editor_->text() != edit) editor_->setText(edit);
    details_->setText(ToQt(model_->DetailsCaption()));
    details_->setToolTip(ToQt(model_->DetailsCaption()));
    cyclicButton_->setChecked(model_->Cyclic());
  }
  read_->setEnabled(live && model_->CanRead());
  write_->setEnabled(live && model_->CanWrite());
  readAll_->setEnabled(live && model_->HasSection());
  remove_->setEnabled(live && model_->CanRemove());
  copy_->setEnabled(live && model_->CanCopy());
  properties_->setEnabled(live && model_->CanEditProperties());
  details_->setEnabled(live);
  // New variables need a section, like Read All.
  for (QAction* action : newActions_) action->setEnabled(live && model_->HasSection());
  cyclicButton_->setEnabled(live);
  count_->setText(live ? ToQt(model_->CountText()) : QString());
  status_->setText(live ? ToQt(model_->StatusText()) : QString());
  inspector_->Paint();
  // Placed last, once the rows, widths and current item are final.
  PlaceEditor();
  painting_ = false;
}

// Over the Value cell of the selected row, while that row is in sight.
void TVarAppViewForm::PlaceEditor() {
  QTreeWidgetItem* item = list_->currentItem();
  // The editor is shown only for a current row while the model allows editing.
  if (model_ == nullptr || item == nullptr || !model_->EditEnabled()) {
    editor_->hide();
    return;
  }
  QRect cell = list_->visualItemRect(item);
  // A row partly scrolled out hides the editor: in a 200-pixel viewport, a row from 190 to 210
  // fails the bottom check.
  if (cell.isEmpty() || cell.top() < 0 || cell.bottom() > list_->viewport()->height()) {
    editor_->hide();
    return;
  }
  // The row gives the height, the header gives the Value column's left edge and width, horizontal
  // scrolling included.
  cell.setLeft(list_->header()->sectionViewportPosition(kValueColumn));
  cell.setWidth(list_->columnWidth(kValueColumn));
  editor_->setGeometry(cell);
  editor_->show();
  editor_->raise();
}

void TVarAppViewForm::EditorEntered() {
  if (model_ == nullptr) return;
  // The focus returns to the list only when the model accepts the text; otherwise it stays in the
  // editor.
  if (model_->Enter(FromQt(editor_->text()))) list_->setFocus();
}

bool TVarAppViewForm::eventFilter(QObject* watched, QEvent* event) {
  // Without a model, every event passes through unchanged.
  if (model_ == nullptr) return QWidget::eventFilter(watched, event);
  if (watched == list_->viewport() && event->type() == QEvent::Resize) PlaceEditor();
  if (watched == list_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Return on the list opens the properties and is consumed, so the tree's own Enter handling
    // never sees it.
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      model_->EditProperties();
      return true;
    }
    if (key->key() == Qt::Key_F2 && editor_->isVisible()) {
      editor_->setFocus();
      return true;
    }
    const QString text = key->text();
    // A single ASCII character typed with no modifier starts editing when the model agrees:
    // pressing 5 calls StartEditing('5'), and the editor takes the model's edit text with the
    // cursor at its end, nothing selected.
    if (key->modifiers() == Qt::NoModifier && text.size() == 1 && text[0].unicode() < 0x80 &&
        model_->StartEditing(static_cast<char>(text[0].unicode()))) {
      editor_->setText(ToQt(model_->EditText()));
      editor_->setFocus();
      editor_->end(false);
      return true;
    }
  }
  if (watched == editor_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      EditorEntered();
      return true;
    }
    if (key == Qt::Key_Escape) {
      model_->Escape();
      list_->setFocus();
      return true;
    }
  }
  // A double-click is consumed only when the model reports that it toggled a boolean value.
  if (watched == editor_ && event->type() == QEvent::MouseButtonDblClick && model_->ToggleBool()) return true;
  return QWidget::eventFilter(watched, event);
}

// Variable lists get this form through the factory; RemoveQtVariableViews clears the maker.
void InstallQtVariableViews() {
  TVarAppViewFactory::SetFormMaker(
      []() -> std::unique_ptr<IVarAppViewForm> { return std::make_unique<TVarAppViewForm>(); });
}

void RemoveQtVariableViews() { TVarAppViewFactory::SetFormMaker(nullptr); }
