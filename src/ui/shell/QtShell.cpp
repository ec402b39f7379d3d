/*
 * Qt side of the main form's shell. TQtNotifier shows message boxes that do not block; TQtShell
 * builds and shows the tool windows, the module tree windows and the server form for one main
 * form. SetMainForm must come before the rest, and CreateToolWindows after the main form's
 * creation, because it reaches the form's debug manager, object registry and script task manager.
 * Tool windows are made once and kept, so showing one again only raises it; CloseAll frees them in
 * an order set by what each still uses.
 */
#include "ui/shell/QtShell.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QVBoxLayout>

#include "app/MainForm.h"
#include "ui/comm/CommTestForm.h"
#include "ui/loader/LoaderDemoForm.h"
#include "ui/log/DebugWindow.h"
#include "ui/log/FilterEditor.h"
#include "ui/log/ProgramViewer.h"
#include "ui/script/ScrTaManForm.h"
#include "ui/script/ScrView.h"
#include "ui/tree/ModCheckForm.h"

namespace {

// Latin-1 maps each byte to one character, so no byte sequence is rejected.
QString FromBytes(std::string_view text) {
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
    // The event is accepted so the window closes; the main form's CloseMainForm then takes the
    // program down.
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
  auto* box = new QMessageBox(icon, QStringLiteral("Dravoneth"), FromBytes(text), QMessageBox::Ok);
  // With open() the box does not block, and WA_DeleteOnClose frees it once closed, so nothing here
  // keeps a pointer to it.
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->open();
}

void TQtNotifier::Beep() { QApplication::beep(); }

bool TQtShell::OpenModuleTreeWindow(const std::string& caption, const std::string& iconFile) {
  // Returns false only when no main form is set; otherwise a new window is always opened.
  if (form_ == nullptr) return false;
  // Kept so the window's openCommander hook can open another window with the same caption and
  // icon.
  caption_ = caption;
  iconFile_ = iconFile;
  TMainForm& form = *form_;
  TDeviceManager& devices = form.DeviceManager();
  // Made on the first call and shared by every tree window after it.
  if (!commands_) commands_ = std::make_unique<TServiceDeviceCommands>(devices);
  TTreeAppHost host{notifier_, form.WindowMenu(), form.ToolMenu()};
  TServiceDeviceCommands* commands = commands_.get();
  host.commands = commands;
  host.statusOf = [commands](const std::string& device) { return commands->Status(device); };
  host.requestLogin = [&form] { form.RequestLogin(); };
  host.openCommander = [this] { OpenModuleTreeWindow(caption_, iconFile_); };
  host.runScript = [&form](const std::string& file, bool debug) { form.RunScript(file, debug); };
  host.unitSystem = [&form] { return static_cast<int>(form.UnitManager().UnitSystem()); };
  host.setUnitSystem = [&form](int system) { form.UnitManager().SetUnitSystem(static_cast<TUnitSystem>(system)); };
  host.logOut = [&devices](const std::string& device, std::function<void()> onRemoved) {
    devices.LogOut(devices.GetDevice(device), std::move(onRemoved));
  };
  host.onClose = [&form](IAppWindow& window) { form.UnregisterWindow(window); };
  auto* window = new TTreeAppWindow(std::move(host), caption);
  // The window asks HasToolWindow which entries of its view list this program has.
  window->ViewListAvailable([this](const std::string& text) { return HasToolWindow(text); });
  window->Bind(devices.Model());
  // Caption and icon first: the window list shows what it registers with.
  const QString icon = QString::fromLocal8Bit(iconFile.c_str());
  // The icon is set only when the path names an existing file; an empty or missing path leaves
  // Qt's default icon.
  if (!icon.isEmpty() && QFileInfo(icon).isFile()) window->setWindowIcon(QIcon(icon));
  form.RegisterWindow(*window);
  // Held by QPointer: a window that frees itself on close turns null here and CloseAll skips it.
  treeWindows_.emplace_back(window);
  window->ShowWindow();
  return true;
}

TQtShell::TQtShell() = default;

TQtShell::~TQtShell() = default;

// The filter editor must exist before the debug window, which takes a reference to it; from here
// on the debug manager writes its lines to the debug window.
void TQtShell::CreateToolWindows() {
  filterEditor_ = std::make_unique<TFilterEditor>(form_->DebugManager().Filters());
  infoWindow_ = std::make_unique<TProgramViewer>(form_->ObjectRegistry());
  debugWindow_ = std::make_unique<TDebugWindow>(form_->DebugManager(), *filterEditor_);
  form_->DebugManager().SetOutputMemo(debugWindow_.get());
  form_->ScriptTaskManager().SetDebuggerViewFactory(QtScrViewFactory());
}

void TQtShell::ShowDebugWindow() {
  // Before CreateToolWindows there is no debug window, and the call does nothing.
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
  // Built on the first call and reused after that; later calls only show and raise it.
  if (!commWindow_) commWindow_ = std::make_unique<TCommTestForm>(form_->CommPortManager());
  commWindow_->show();
  commWindow_->raise();
}

void TQtShell::ShowLoaderDemo() {
  if (form_ == nullptr) return;
  if (!loaderDemo_) loaderDemo_ = std::make_unique<TLoaderDemoForm>(form_->DeviceManager());
  loaderDemo_->show();
  loaderDemo_->raise();
}

void TQtShell::ShowScriptTaskManager() {
  if (form_ == nullptr) return;
  if (!scriptTaskWindow_) scriptTaskWindow_ = std::make_unique<TScrTaManForm>(form_->ScriptTaskManager());
  scriptTaskWindow_->show();
  scriptTaskWindow_->raise();
}

bool TQtShell::HasToolWindow(const std::string& caption) const {
  // Captions carry the '&' mnemonic marker and must match the menu captions exactly.
  return caption == "&Debug Window" || caption == "&Info Window" || caption == "&Comm Window" ||
         caption == "&Script task manager" || caption == "&Loader Demo";
}

// A caption matching none of the five does nothing.
void TQtShell::ShowToolWindow(const std::string& caption) {
  if (caption == "&Debug Window") ShowDebugWindow();
  if (caption == "&Info Window") ShowInfoWindow();
  if (caption == "&Comm Window") ShowCommWindow();
  if (caption == "&Loader Demo") ShowLoaderDemo();
  if (caption == "&Script task manager") ShowScriptTaskManager();
}

bool TQtShell::SelectEntries(const std::string& caption, const std::string& rootText,
                             const std::vector<std::pair<std::string, int>>& entries, std::vector<std::string>& kept) {
  std::vector<TCheckTreeModel::Node> nodes;
  // Every entry starts ticked; the user unticks what is to be left out.
  for (const auto& [name, image] : entries) nodes.push_back({name, image, true});
  TCheckTreeModel model;
  model.Fill(caption, rootText, nodes);
  TModCheckForm form;
  // On Cancel, kept is left exactly as the caller passed it.
  if (!form.Execute(model)) return false;
  kept = model.Kept();
  return true;
}

void TQtShell::ShowServerForm(const std::string& caption) {
  if (form_ == nullptr) return;
  // Made once without a parent and held by QPointer; each call only retitles and shows it.
  if (!serverForm_) serverForm_ = new TServerForm(*form_);
  serverForm_->setWindowTitle(FromBytes(caption));
  serverForm_->show();
}

// After the main form's destruction step: the debug manager is gone already.
void TQtShell::CloseAll() {
  scriptTaskWindow_.reset();  // before the main form frees the task manager and the scheduler
  TScrView::CloseOrphans();
  commWindow_.reset();
  loaderDemo_.reset();  // before the devices whose loader service it uses
  debugWindow_.reset();
  infoWindow_.reset();
  filterEditor_.reset();
  // Deleting through a null QPointer does nothing, so this also holds when the server form was
  // never shown.
  delete serverForm_;
  for (const QPointer<TTreeAppWindow>& window : treeWindows_) {
    if (!window) continue;
    // Each live window leaves the main form's window list before it is deleted, so that list keeps
    // no entry for a freed window.
    form_->UnregisterWindow(*window);
    delete window.data();
  }
  treeWindows_.clear();
}
