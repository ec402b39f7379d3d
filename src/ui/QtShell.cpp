/*
 * Gives the main form its Qt windows and message boxes. Module tree windows register with the main
 * form when opened and unregister when closed; the debug, info and comm tool windows stay hidden
 * until shown. The shell needs SetMainForm before it opens windows, and CreateToolWindows once the
 * form exists. CloseAll deletes what is still open at the end.
 */
#include "ui/QtShell.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/MainForm.h"
#include "ui/CommTestForm.h"
#include "ui/DebugWindow.h"
#include "ui/FilterEditor.h"
#include "ui/ProgramViewer.h"

namespace {

QString FromBytes(std::string_view text) {
  // Each byte becomes one character, so any byte string converts.
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// The main form itself becomes visible only in SERVER mode; closing it closes
// the program.
class TServerForm final : public QWidget {
 public:
  explicit TServerForm(TMainForm& form) : form_(form) {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Dravoneth is running as a server."), this));
    resize(320, 80);
  }

 protected:
  void closeEvent(QCloseEvent* event) override {
    event->accept();
    form_.CloseMainForm();
  }

 private:
  TMainForm& form_;
};

}  // namespace

void TQtNotifier::Message(std::string_view text, MsgKind kind) {
  QMessageBox::Icon icon = QMessageBox::Information;
  if (kind == MsgKind::Warning) icon = QMessageBox::Warning;
  if (kind == MsgKind::Error) icon = QMessageBox::Critical;
  // open() returns at once instead of running a nested loop. WA_DeleteOnClose frees the box once
  // it is dismissed.
  auto* box = new QMessageBox(icon, QStringLiteral("Dravoneth"), FromBytes(text), QMessageBox::Ok);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->open();
}

void TQtNotifier::Beep() { QApplication::beep(); }

TModuleTreeWindow::TModuleTreeWindow(TMainForm& form, TQtShell& shell, const std::string& caption)
    : form_(form) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(FromBytes(caption));
  // The tool windows that exist so far; the rest of the menu comes with them.
  QMenu* tools = menuBar()->addMenu(QStringLiteral("&Tools"));
  for (int i = 0; i < form.ToolMenu().Count(); ++i) {
    const std::string& caption = form.ToolMenu().Entry(i).Caption();
    QAction* action = tools->addAction(FromBytes(caption));
    // An entry whose caption HasToolWindow does not know is added disabled. A click passes the
    // index i to the main form's menu.
    action->setEnabled(shell.HasToolWindow(caption));
    connect(action, &QAction::triggered, this, [&form, i] { form.ToolMenu().Click(i); });
  }
  auto* tree = new QTreeWidget(this);
  tree->setHeaderHidden(true);
  setCentralWidget(tree);
  resize(800, 560);
}

std::string TModuleTreeWindow::Caption() const { return windowTitle().toLatin1().toStdString(); }

void TModuleTreeWindow::ShowWindow() {
  show();
  raise();
  activateWindow();
}

void TModuleTreeWindow::closeEvent(QCloseEvent* event) {
  event->accept();
  // The window deletes itself on close (WA_DeleteOnClose), so it unregisters here first, and its
  // QPointer in treeWindows_ becomes null.
  form_.UnregisterWindow(*this);
}

bool TQtShell::OpenModuleTreeWindow(const std::string& caption, const std::string& iconFile) {
  if (form_ == nullptr) return false;
  auto* window = new TModuleTreeWindow(*form_, *this, caption);
  // Caption and icon first: the window list shows what it registers with.
  const QString icon = QString::fromLocal8Bit(iconFile.c_str());
  // With an empty path, or one that is not a file, the window keeps the default icon.
  if (!icon.isEmpty() && QFileInfo(icon).isFile()) window->setWindowIcon(QIcon(icon));
  form_->RegisterWindow(*window);
  treeWindows_.emplace_back(window);
  window->ShowWindow();
  return true;
}

TQtShell::TQtShell() = default;

TQtShell::~TQtShell() = default;

void TQtShell::CreateToolWindows() {
  // The filter editor comes first because the debug window takes it. The debug manager is pointed
  // at the window only once the window exists. form_ must already be set.
  filterEditor_ = std::make_unique<TFilterEditor>(form_->DebugManager().Filters());
  infoWindow_ = std::make_unique<TProgramViewer>(form_->ObjectRegistry());
  debugWindow_ = std::make_unique<TDebugWindow>(form_->DebugManager(), *filterEditor_);
  form_->DebugManager().SetOutputMemo(debugWindow_.get());
}

void TQtShell::ShowDebugWindow() {
  if (!debugWindow_) return;
  debugWindow_->show();
  debugWindow_->raise();
}

void TQtShell::ShowInfoWindow() {
  if (!infoWindow_) return;
  infoWindow_->show();
  infoWindow_->raise();
}

void TQtShell::ShowCommWindow() {
  if (form_ == nullptr) return;
  // The comm window is made on its first show and reused after that.
  if (!commWindow_) commWindow_ = std::make_unique<TCommTestForm>(form_->CommPortManager());
  commWindow_->show();
  commWindow_->raise();
}

bool TQtShell::HasToolWindow(const std::string& caption) const {
  // These three captions match the ones ShowToolWindow handles.
  return caption == "&Debug Window" || caption == "&Info Window" || caption == "&Comm Window";
}

void TQtShell::ShowToolWindow(const std::string& caption) {
  if (caption == "&Debug Window") ShowDebugWindow();
  if (caption == "&Info Window") ShowInfoWindow();
  if (caption == "&Comm Window") ShowCommWindow();
}

void TQtShell::ShowServerForm(const std::string& caption) {
  if (form_ == nullptr) return;
  // The server form is made once, without a parent, and is retitled on each later call.
  if (!serverForm_) serverForm_ = new TServerForm(*form_);
  serverForm_->setWindowTitle(FromBytes(caption));
  serverForm_->show();
}

// After the main form's destruction step: the debug manager is gone already.
void TQtShell::CloseAll() {
  // The tool windows go before the filter editor, because the debug window holds a reference to
  // it.
  commWindow_.reset();
  debugWindow_.reset();
  infoWindow_.reset();
  filterEditor_.reset();
  delete serverForm_;
  // Windows the user closed have freed themselves and read as null. Deleting a window does not run
  // closeEvent, so each one still open is unregistered here by hand.
  for (const QPointer<TModuleTreeWindow>& window : treeWindows_) {
    if (!window) continue;
    form_->UnregisterWindow(*window);
    delete window.data();
  }
  treeWindows_.clear();
}
