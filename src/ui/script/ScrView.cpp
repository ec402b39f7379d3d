/*
 * Implements the script debugger's main window: one read-only source page per script storage ID
 * and up to five tree views of the interpreter state, all updated from the codes TScrModel sends
 * to ModelChanged. Run, Step Into, Step Over and Toggle Break are QActions with window shortcuts,
 * shared by the tool buttons and each page's context menu, and they reach the debugger only while
 * debugger_ is set. DebuggerGone cuts that link; a visible window then lives on as an orphan,
 * freed on close or by CloseOrphans. Model positions index the page text directly because
 * SourceText maps one byte to one character.
 */
#include "ui/script/ScrView.h"

#include <QCloseEvent>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

#include "runtime/Exception.h"
#include "script/CharStream.h"
#include "script/host/ScrTreeRows.h"
#include "ui/QtText.h"

namespace {

// Indexed by view number, so the order must match the view enum; the menu entries and tree headers
// use the same text.
const char* const kViewCaptions[] = {"Operand Stack", "Dict Stack", "Exe Stack", "Name Space", "Var View"};
// Pixels left free after each view except the last.
constexpr int kSplitter = 3;
// Dynamic property that ties a source page to its storage ID; EditForID and ToggleBreak read it
// back.
constexpr const char* kStorageIDProperty = "storageID";

// The windows that outlived their debuggers, freed by their close or at the
// program's end.
std::vector<TScrView*>& Orphans() {
  // Raw pointers are kept because each orphan erases itself in ~TScrView, so the vector holds only
  // live windows.
  static std::vector<TScrView*> orphans;
  return orphans;
}

// The views' panel places its children itself: the width rule of the views.
class TViewPanel final : public QWidget {
 public:
  // The callback runs on every resize, so the views follow the panel's size without a layout
  // manager.
  explicit TViewPanel(std::function<void()> layout) : layout_(std::move(layout)) {}

 protected:
  void resizeEvent(QResizeEvent*) override { layout_(); }

 private:
  std::function<void()> layout_;
};

// Recursive: each row's children become child items, so the tree depth matches the row depth.
void AddRows(QTreeWidgetItem* parent, QTreeWidget* tree, const std::vector<TScrTreeRow>& rows) {
  for (const TScrTreeRow& row : rows) {
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
    item->setText(0, ToQt(row.text));
    AddRows(item, tree, row.children);
  }
}

// The source as the script reader saw it: one character per byte, so token
// positions index it directly. A CR stays a character (as a blank), so that
// CR LF line ends keep the positions.
QString SourceText(const std::string& name) {
  QFile file(QString::fromLocal8Bit(name.c_str()));
  if (!file.open(QIODevice::ReadOnly)) return QString();
  QByteArray bytes = file.readAll();
  // Replacing the CR instead of removing it keeps the byte count, so "a\r\nb" stays four
  // characters with b at position 3.
  bytes.replace('\r', ' ');
  return QString::fromLatin1(bytes);
}

}  // namespace

TScrView::TScrView(TScriptDebugger& debugger) : debugger_(&debugger) {
  setWindowTitle(QStringLiteral("Script Debugger"));
  resize(760, 560);
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(4, 4, 4, 0);

  // Shortcuts are window-wide, so F5, F7, F8 and F9 work whichever child has the focus; the
  // actions are added to the window so the shortcuts work without a menu.
  const auto action = [this](const char* text, Qt::Key key, std::function<void()> onTrigger) {
    auto* created = new QAction(QString::fromLatin1(text), this);
    created->setShortcut(QKeySequence(key));
    created->setShortcutContext(Qt::WindowShortcut);
    connect(created, &QAction::triggered, this, std::move(onTrigger));
    addAction(created);
    return created;
  };
  // The null check covers a trigger that arrives after DebuggerGone.
  run_ = action("Run", Qt::Key_F9, [this] {
    if (debugger_ != nullptr) debugger_->Run();
  });
  stepInto_ = action("Step Into", Qt::Key_F7, [this] {
    if (debugger_ != nullptr) debugger_->StepInto();
  });
  stepOver_ = action("Step Over", Qt::Key_F8, [this] {
    if (debugger_ != nullptr) debugger_->StepOver();
  });
  toggleBreak_ = action("Toggle Break", Qt::Key_F5, [this] { ToggleBreak(); });

  auto* buttons = new QHBoxLayout();
  for (QAction* command : {run_, stepInto_, stepOver_, toggleBreak_}) {
    auto* button = new QToolButton(central);
    button->setDefaultAction(command);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    buttons->addWidget(button);
  }
  buttons->addStretch(1);
  layout->addLayout(buttons);

  auto* splitter = new QSplitter(Qt::Vertical, central);
  pages_ = new QTabWidget(splitter);
  viewPanel_ = new TViewPanel([this] { LayoutViews(); });
  splitter->addWidget(pages_);
  splitter->addWidget(viewPanel_);
  splitter->setStretchFactor(0, 3);
  splitter->setStretchFactor(1, 2);
  layout->addWidget(splitter, 1);
  setCentralWidget(central);

  QMenu* viewMenu = menuBar()->addMenu(QStringLiteral("View"));
  for (int view = 0; view < kViewCount; ++view) {
    auto* tree = new QTreeWidget(viewPanel_);
    tree->setHeaderLabel(QString::fromLatin1(kViewCaptions[view]));
    views_[view] = tree;
    QAction* entry = viewMenu->addAction(QString::fromLatin1(kViewCaptions[view]));
    entry->setCheckable(true);
    // The Operand and Dict stacks start checked; toggling any entry re-lays the panel and
    // refreshes, since RefreshViews fills only the checked views.
    entry->setChecked(view == vOperandStack || view == vDictStack);
    connect(entry, &QAction::toggled, this, [this] {
      LayoutViews();
      RefreshViews();
    });
    viewActions_[view] = entry;
  }
  // Var View alone has two columns, name and value, and shows a flat list.
  views_[vVarView]->setColumnCount(2);
  views_[vVarView]->setHeaderLabels({QString::fromLatin1(kViewCaptions[vVarView]), QString()});
  views_[vVarView]->setRootIsDecorated(false);

  status_ = new QLabel(this);
  statusBar()->addWidget(status_, 1);
  // Commands start disabled until the model enables them, and LayoutViews places the views that
  // start checked.
  EnableCommands(false);
  LayoutViews();
}

// Erasing is harmless for a window that never became an orphan.
TScrView::~TScrView() { std::erase(Orphans(), this); }

bool TScrView::DebuggerGone() {
  debugger_ = nullptr;
  EnableCommands(false);
  // A hidden window is not kept as an orphan, and false reports that to the caller.
  if (!isVisible()) return false;
  setAttribute(Qt::WA_DeleteOnClose);
  Orphans().push_back(this);
  return true;
}

void TScrView::CloseOrphans() {
  while (!Orphans().empty()) delete Orphans().back();
}

void TScrView::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // The window is centred on its first show only.
  if (centred_) return;
  centred_ = true;
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    move(area.center() - rect().center());
  }
}

void TScrView::closeEvent(QCloseEvent* event) {
  event->accept();
  // The close is always accepted; the debugger, if still there, is only told.
  if (debugger_ != nullptr) debugger_->WindowClosed();
}

void TScrView::LayoutViews() {
  std::vector<QTreeWidget*> visible;
  for (int view = 0; view < kViewCount; ++view) {
    // A view whose menu entry does not exist yet counts as hidden.
    const bool on = viewActions_[view] != nullptr && viewActions_[view]->isChecked();
    views_[view]->setVisible(on);
    if (on) visible.push_back(views_[view]);
  }
  if (visible.empty()) return;
  const int n = static_cast<int>(visible.size());
  const int width = viewPanel_->width();
  const int height = viewPanel_->height();
  for (int j = 0; j < n; ++j) {
    // For a 300-pixel panel with three views, width / n is 100: lefts are 1, 101 and 201, widths
    // 97, 97 and 99, the last taking the rest.
    const int left = width / n * j + 1;
    const int w = j == n - 1 ? width - left : width / n - kSplitter;
    visible[static_cast<size_t>(j)]->setGeometry(left, 0, std::max(w, 0), height);
  }
}

void TScrView::EnableCommands(bool enabled) {
  for (QAction* command : {run_, stepInto_, stepOver_, toggleBreak_}) command->setEnabled(enabled);
}

// Linear search by the storage ID property; it throws when no page has that ID, so callers need
// the page opened first.
QTextEdit& TScrView::EditForID(uint16_t storageID) {
  for (int i = 0; i < pages_->count(); ++i) {
    QWidget* page = pages_->widget(i);
    if (page->property(kStorageIDProperty).toInt() == storageID) return *static_cast<QTextEdit*>(page);
  }
  throw Exception("TScrView.GetEditForID: internal error");
}

void TScrView::OpenPage(const std::string& name, uint16_t storageID) {
  auto* edit = new QTextEdit(pages_);
  edit->setReadOnly(true);
  edit->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  edit->setLineWrapMode(QTextEdit::NoWrap);
  edit->setFontFamily(QStringLiteral("Monospace"));
  edit->setPlainText(SourceText(name));
  edit->setProperty(kStorageIDProperty, static_cast<int>(storageID));
  edit->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(edit, &QWidget::customContextMenuRequested, this,
          [this, edit](const QPoint& where) { PopupMenu(*edit, where); });
  pages_->addTab(edit, ToQt(SLFileNamePart(name, 1)));
}

void TScrView::PopupMenu(QTextEdit& edit, const QPoint& where) {
  QMenu menu(this);
  for (QAction* command : {run_, stepInto_, stepOver_, toggleBreak_}) menu.addAction(command);
  menu.exec(edit.viewport()->mapToGlobal(where));
}

// The breakpoint position is the caret's character offset, which matches the script's byte
// position through SourceText.
void TScrView::ToggleBreak() {
  auto* edit = qobject_cast<QTextEdit*>(pages_->currentWidget());
  if (edit == nullptr || debugger_ == nullptr) return;
  const auto id = static_cast<uint16_t>(edit->property(kStorageIDProperty).toInt());
  debugger_->ToggleBreak(id, edit->textCursor().position());
}

void TScrView::Paint(uint16_t storageID, const TTextSelection& range, std::optional<QColor> color, bool bold) {
  QTextEdit& edit = EditForID(storageID);
  QTextCursor cursor(edit.document());
  // The end is capped at the last real character, since characterCount also counts the final
  // paragraph separator: start 10, length 5 in a 13-character document gives min(15, 12) = 12. An
  // empty or out-of-range selection paints nothing.
  const int end = std::min(range.start + range.length, edit.document()->characterCount() - 1);
  if (range.start < 0 || range.start >= end) return;
  cursor.setPosition(range.start);
  cursor.setPosition(end, QTextCursor::KeepAnchor);
  QTextCharFormat format;
  if (color) format.setForeground(*color);
  // The weight is always set, so a normal paint also removes an earlier bold mark for the current
  // position.
  format.setFontWeight(bold ? QFont::Bold : QFont::Normal);
  cursor.mergeCharFormat(format);
}

void TScrView::RefreshViews() {
  // Without the debugger the views keep what they showed last.
  if (debugger_ == nullptr) return;
  TSLContextImplementation* context = debugger_->Model().Context();
  for (int view = 0; view < kViewCount; ++view) {
    QTreeWidget* tree = views_[view];
    tree->clear();
    if (!viewActions_[view]->isChecked()) continue;
    // Var View does not need the context, so it is filled before the context's null check.
    if (view == vVarView) {
      for (const auto& [name, value] : scrrows::VarRows())
        new QTreeWidgetItem(tree, QStringList{ToQt(name), ToQt(value)});
      continue;
    }
    if (context == nullptr) continue;
    std::vector<TScrTreeRow> rows;
    switch (view) {
      case vOperandStack: rows = scrrows::StackRows(context->OperandStack()); break;
      case vDictStack: rows = scrrows::StackRows(context->DictionaryStack()); break;
      case vExeStack: rows = scrrows::StackRows(context->ExecutionStack()); break;
      // Any other view index is the name space view.
      default: rows = scrrows::DictionaryRows(context->Namespaces()); break;
    }
    AddRows(nullptr, tree, rows);
  }
}

void TScrView::ModelChanged(TScrModel& model, uint8_t code) {
  const QColor grey = palette().color(QPalette::Disabled, QPalette::Text);
  switch (code) {
    case scReset:
      while (pages_->count() > 0) delete pages_->widget(0);
      LayoutViews();
      show();
      raise();
      setWindowTitle(ToQt(model.Caption()));
      break;
    case scSourceAdded:
      // The newest source name and selection belong to the page being added, so back() of each
      // gives it.
      OpenPage(model.SourceNames().back(), model.Selections().back().storageID);
      break;
    case scShowPosition: {
      const uint16_t id = model.CurrentStorageID();
      const TScriptSelection* selection = model.SelectionFor(id);
      if (selection == nullptr) break;
      QTextEdit& edit = EditForID(id);
      pages_->setCurrentWidget(&edit);
      // Bold marks the current position; the caret goes to its start, capped to the document end,
      // and is scrolled into view.
      Paint(id, selection->current, std::nullopt, true);
      QTextCursor caret(edit.document());
      caret.setPosition(std::min(selection->current.start, edit.document()->characterCount() - 1));
      edit.setTextCursor(caret);
      edit.ensureCursorVisible();
      break;
    }
    case scRemovePosition: {
      const uint16_t id = model.CurrentStorageID();
      const TScriptSelection* selection = model.SelectionFor(id);
      // The old position goes back to red when a breakpoint starts there, and to black otherwise.
      const bool breakpoint = selection != nullptr && selection->BreakpointAt(model.PreviousPosition().start) >= 0;
      Paint(id, model.PreviousPosition(), breakpoint ? QColor(Qt::red) : QColor(Qt::black), false);
      break;
    }
    case scPositionExecuted: {
      const uint16_t id = model.CurrentStorageID();
      if (const TScriptSelection* selection = model.SelectionFor(id)) Paint(id, selection->current, grey, false);
      break;
    }
    case scBreakpointSet:
    case scBreakpointRemoved: {
      const uint16_t id = model.CurrentStorageID();
      const TScriptSelection* selection = model.SelectionFor(id);
      const int index = model.BreakpointIndex();
      if (selection == nullptr || index < 0 || index >= static_cast<int>(selection->breakpoints.size())) break;
      const TTextSelection& range = selection->breakpoints[static_cast<size_t>(index)];
      if (code == scBreakpointSet)
        Paint(id, range, QColor(Qt::red), false);
      else
        Paint(id, range, selection->current.value == psExecuted ? grey : QColor(Qt::black), false);
      break;
    }
    case scMessage:
      status_->setText(ToQt(model.Message()));
      break;
    default:
      break;
  }
  // Views refresh after the painting for the codes that TScrModel::RefreshesViews selects;
  // commands follow the model's enabled state only for the run-state codes listed.
  if (TScrModel::RefreshesViews(code)) RefreshViews();
  if (code == scReset || code == scStepStarted || code == scStopped || code == scRunStarted ||
      code == scScriptEnded || code == scEnableCommands)
    EnableCommands(model.CommandsEnabled());
}

TScrViewFactory QtScrViewFactory() {
  // Each call makes a new window bound to that debugger, owned by the returned unique_ptr.
  return [](TScriptDebugger& debugger) { return std::make_unique<TScrView>(debugger); };
}
