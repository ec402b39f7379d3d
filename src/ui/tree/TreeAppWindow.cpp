/*
 * Builds the main window's widgets: a splitter with the tree panel on the left and the view pane
 * on the right, plus the menus, tool bar and status bar. The tree, the pane and the status bar go
 * to a TTreeAppForm, which holds the rules. Each MakeAction action is recorded in three maps:
 * actions_ by id, and ids_ and tags_ by pointer. Tool bar actions that belong only to the view are
 * kept in tags_ alone. A 200 ms idle timer recomputes every action's enabled state. A triggered
 * action goes to the view first and falls back to ExecuteOwn, whose exceptions become error
 * messages. Activation moves the host's shared window and tool lists into this window's insert
 * points; closing gives them back and unbinds the form before the host is told.
 */
#include "ui/tree/TreeAppWindow.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QUrl>
#include <QVBoxLayout>
#include <exception>

#include "app/model/ApplicationView.h"
#include "app/model/MenuList.h"
#include "ui/QtText.h"
#include "ui/shell/QtFileDialog.h"
#include "ui/tree/QtViewControl.h"

namespace {

// Actions are re-evaluated on this period, not on each model or selection change.
constexpr int kIdleUpdateMs = 200;
// Pictures are made for image indices 0 to 99 only.
constexpr int kImageCount = 100;

// Pictures for the model's image indices: the project, the device that
// accepts control (green) or not (red); the rest plain tinted squares.
QIcon MakeImage(int index) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  if (index == TTreeAppForm::kImageControllable || index == TTreeAppForm::kImageNoControl) {
    painter.setBrush(index == TTreeAppForm::kImageControllable ? QColor(40, 170, 60) : QColor(200, 40, 40));
    painter.setPen(Qt::darkGray);
    painter.drawEllipse(2, 2, 12, 12);
  } else if (index == 13 || index == 14) {
    painter.setBrush(QColor(70, 110, 190));
    painter.setPen(Qt::darkBlue);
    painter.drawRect(1, 4, 14, 10);
    painter.drawRect(1, 2, 6, 2);
  } else {
    // Any other index gets a tinted square whose hue steps by 47 degrees and wraps at 360: index 5
    // gives 235, and index 10 gives 470 % 360 = 110.
    painter.setBrush(QColor::fromHsv((index * 47) % 360, 90, 220));
    painter.setPen(Qt::gray);
    painter.drawRect(3, 3, 10, 10);
  }
  return QIcon(pixmap);
}

// These actions go through the host's device commands; UpdateActions keeps them disabled while
// host_.commands is null.
bool NeedsCommands(TTreeAppAction id) {
  switch (id) {
    case TTreeAppAction::Open:
    case TTreeAppAction::SaveAs:
    case TTreeAppAction::OpenProject:
    case TTreeAppAction::Save:
    case TTreeAppAction::Start:
    case TTreeAppAction::Stop:
    case TTreeAppAction::Reset:
    case TTreeAppAction::Download:
      return true;
    default:
      return false;
  }
}

}  // namespace

// Draws a new pixmap on each call, so callers get the tree's pictures without touching any
// window's images_.
QIcon ModelImage(int index) { return MakeImage(index); }

TTreeAppWindow::TTreeAppWindow(TTreeAppHost host, const std::string& caption) : host_(std::move(host)) {
  // Qt deletes the window once it is closed; closed_ in closeEvent keeps the close work to a
  // single run.
  setAttribute(Qt::WA_DeleteOnClose);
  setObjectName(QStringLiteral("TreeAppForm"));
  // An empty caption falls back to a fixed title.
  setWindowTitle(ToQt(caption.empty() ? "Trivek Dravoneth - V 3.0" : caption));
  for (int i = 0; i < kImageCount; ++i) images_.Add(MakeImage(i));

  splitter_ = new QSplitter(Qt::Horizontal, this);
  splitter_->setChildrenCollapsible(false);
  leftPanel_ = new QWidget(splitter_);
  leftPanel_->setObjectName(QStringLiteral("LeftPanel"));
  auto* leftLayout = new QVBoxLayout(leftPanel_);
  leftLayout->setContentsMargins(0, 0, 0, 0);
  tree_ = new TQtTreeControl(leftPanel_);
  tree_->setObjectName(QStringLiteral("MainTreeView"));
  tree_->setRootIsDecorated(false);
  // A quick run of selection changes is reported to the form once, 250 ms after the last one.
  tree_->SetChangeDelay(250);
  // The selection stays visible while the tree does not have the focus.
  QPalette palette = tree_->palette();
  palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Active, QPalette::Highlight));
  palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                   palette.color(QPalette::Active, QPalette::HighlightedText));
  tree_->setPalette(palette);
  // The window sees the tree's key presses first; eventFilter handles Return, Enter and F2.
  tree_->installEventFilter(this);
  leftLayout->addWidget(tree_);
  auto* rightPanel = new QWidget(splitter_);
  auto* rightLayout = new QVBoxLayout(rightPanel);
  rightLayout->setContentsMargins(0, 0, 0, 0);
  panel_ = new QWidget(rightPanel);
  panel_->setObjectName(QStringLiteral("Panel"));
  rightLayout->addWidget(panel_);
  splitter_->addWidget(leftPanel_);
  splitter_->addWidget(rightPanel);
  // Only the right pane grows when the window is resized; the tree keeps its width.
  splitter_->setStretchFactor(1, 1);
  // leftWidth_ starts at 240, and ToggleTree updates it each time the tree is hidden.
  splitter_->setSizes({leftWidth_, 560});
  setCentralWidget(splitter_);
  statusBar_ = statusBar();
  statusBar_->setObjectName(QStringLiteral("StatusBar1"));

  // The form places views through the pane and status bar handles and shows or hides the right
  // pane through the callback.
  form_ = std::make_unique<TTreeAppForm>(host_.notifier, TQtViewControl::Handle(panel_),
                                         TQtViewControl::Handle(statusBar_),
                                         [this](bool on) { panel_->setVisible(on); });
  form_->StatusOf = host_.statusOf;
  form_->Commands = host_.commands;
  form_->LogOutDevice = host_.logOut;
  form_->RunScriptFile = host_.runScript;
  // Calls AskFile when the script is chosen, so a replacement AskFile assigned later also serves
  // script choosing.
  form_->AskScriptFile = [this] { return AskFile(QStringLiteral("Script (*.sct)|*.sct"), QString(), false); };
  // The real dialog is the default; tests may assign another AskFile after construction.
  AskFile = [this](const QString& filter, const QString& defaultExt, bool save) {
    return DefaultAskFile(filter, defaultExt, save);
  };
  OpenUrl = [](const QString& url) { QDesktopServices::openUrl(QUrl(url)); };

  BuildMenus();
  BuildToolBar();
  // A double click logs in only when the top node is selected (see LoginOnKey).
  connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this] { LoginOnKey(); });
  idle_.setInterval(kIdleUpdateMs);
  connect(&idle_, &QTimer::timeout, this, [this] { UpdateActions(); });
  idle_.start();
  resize(860, 580);
}

TTreeAppWindow::~TTreeAppWindow() {
  // The menu lists are given back first, while both insert points still exist.
  ReleaseLists();
  form_.reset();  // the binding goes before the tree it fills
}

// Records the action under its id and records the id and view tag under its pointer; the tag
// defaults to 0.
QAction* TTreeAppWindow::MakeAction(TTreeAppAction id, const QString& text, int32_t tag) {
  auto* action = new QAction(text, this);
  actions_[id] = action;
  ids_[action] = id;
  tags_[action] = tag;
  connect(action, &QAction::triggered, this, [this, id] { Execute(id); });
  return action;
}

// Returns null for any id that MakeAction never registered.
QAction* TTreeAppWindow::Action(TTreeAppAction id) const {
  const auto it = actions_.find(id);
  return it == actions_.end() ? nullptr : it->second;
}

void TTreeAppWindow::BuildMenus() {
  using A = TTreeAppAction;
  MakeAction(A::Login, QStringLiteral("&Login..."));
  MakeAction(A::ManualLogin, QStringLiteral("Manual login..."));
  MakeAction(A::NewDevice, QStringLiteral("&Device..."));
  MakeAction(A::NewProject, QStringLiteral("New project"));
  MakeAction(A::Commander, QStringLiteral("Com&mander"));
  MakeAction(A::Logout, QStringLiteral("Lo&gout"));
  MakeAction(A::Exit, QStringLiteral("E&xit"), atExit);
  MakeAction(A::Open, QStringLiteral("Open..."))->setToolTip(QStringLiteral("Open project"));
  MakeAction(A::SaveAs, QStringLiteral("&Save..."))->setToolTip(QStringLiteral("Save"));
  // The window itself also holds these two actions, though no menu or tool bar lists them.
  addAction(MakeAction(A::OpenProject, QStringLiteral("&Open project..."), atOpenProject));
  addAction(MakeAction(A::Save, QStringLiteral("&Save"), atSave));
  MakeAction(A::Start, QStringLiteral("S&tart"))->setToolTip(QStringLiteral("Start"));
  MakeAction(A::Stop, QStringLiteral("Stop"))->setToolTip(QStringLiteral("Stop"));
  MakeAction(A::Reset, QStringLiteral("&Reset"));
  MakeAction(A::Download, QStringLiteral("&Download..."));
  MakeAction(A::RunScript, QStringLiteral("&Run Script"));
  MakeAction(A::About, QStringLiteral("&About"));
  MakeAction(A::HomePage, QStringLiteral("&Trivek Home Page"));
  auto* units = new QActionGroup(this);
  // At most one unit can be checked, and none may be; CheckUnitSystem unchecks all three for a
  // system that none of them maps to.
  units->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
  for (auto [id, text] : {std::pair{A::UnitMetric, "M&etric"}, {A::UnitSI, "SI"}, {A::UnitEnglish, "English"}}) {
    QAction* action = MakeAction(id, QString::fromLatin1(text));
    action->setCheckable(true);
    units->addAction(action);
  }

  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  file->addActions({Action(A::Login), Action(A::ManualLogin), Action(A::Logout)});
  file->addSeparator();
  file->addAction(Action(A::RunScript));
  file->addSeparator();
  file->addActions({Action(A::Start), Action(A::Reset), Action(A::Download)});
  file->addSeparator();
  QMenu* fresh = file->addMenu(QStringLiteral("&New"));
  fresh->addActions({Action(A::Commander), Action(A::NewDevice)});
  fresh->addAction(QStringLiteral("&Grid"))->setVisible(false);
  file->addActions({Action(A::NewProject), Action(A::SaveAs)});
  file->addSeparator();
  file->addAction(Action(A::Exit));

  menuBar()->addMenu(QStringLiteral("&Edit"))->menuAction()->setVisible(false);
  QMenu* options = menuBar()->addMenu(QStringLiteral("&Options"));
  QMenu* unitMenu = options->addMenu(QStringLiteral("Unit &System"));
  unitMenu->addActions({Action(A::UnitMetric), Action(A::UnitSI), Action(A::UnitEnglish)});

  viewMenu_ = menuBar()->addMenu(QStringLiteral("&View"));
  // These insert points are where Activated places the host's window and tool lists.
  viewList_ = std::make_unique<TQtMenuInsertPoint>(*viewMenu_, QStringLiteral("_ViewList"));
  windowMenu_ = menuBar()->addMenu(QStringLiteral("&Window"));
  formList_ = std::make_unique<TQtMenuInsertPoint>(*windowMenu_, QStringLiteral("_FormList"));
  QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
  help->addActions({Action(A::About), Action(A::HomePage)});
}

void TTreeAppWindow::BuildToolBar() {
  using A = TTreeAppAction;
  toolBar_ = addToolBar(QStringLiteral("Tools"));
  toolBar_->setObjectName(QStringLiteral("ToolBar"));
  toolBar_->setMovable(false);
  treeToggle_ = toolBar_->addAction(QStringLiteral("Tree"));
  treeToggle_->setToolTip(QStringLiteral("Hide Tree"));
  connect(treeToggle_, &QAction::triggered, this, [this] { ToggleTree(); });
  toolBar_->addSeparator();
  // The view's own actions: the window has no handler of its own for these.
  auto viewAction = [this](const QString& text, int32_t tag) {
    auto* action = new QAction(text, this);
    tags_[action] = tag;
    action->setEnabled(false);
    connect(action, &QAction::triggered, this, [this, tag] { form_->ViewExecutes(tag); });
    return action;
  };
  toolBar_->addActions({Action(A::Open), Action(A::SaveAs), viewAction(QStringLiteral("&Print"), atPrint)});
  toolBar_->addSeparator();
  toolBar_->addActions({viewAction(QStringLiteral("Cu&t"), atCut), viewAction(QStringLiteral("&Copy"), atCopy),
                        viewAction(QStringLiteral("&Paste"), atPaste)});
  toolBar_->addSeparator();
  toolBar_->addAction(Action(A::RunScript));
  toolBar_->addSeparator();
  toolBar_->addActions({Action(A::Start), Action(A::Stop), Action(A::Reset), Action(A::Download)});
}

void TTreeAppWindow::Bind(TModelManager& model) {
  // The form fills the tree from the model; UpdateActions then shows the new selection's state
  // without waiting for the idle timer.
  form_->Bind(model, *tree_);
  tree_->SetImages(&images_);  // the program's model brings no pictures of its own
  UpdateActions();
}

void TTreeAppWindow::ViewListAvailable(std::function<bool(const std::string& caption)> available) {
  // Adapts the text predicate to the menu list item that the insert point asks about.
  viewList_->Available = [available = std::move(available)](const TMenuListItem& item) {
    return available(item.Text());
  };
}

std::string TTreeAppWindow::Caption() const { return FromQt(windowTitle()); }

void TTreeAppWindow::ShowWindow() {
  show();
  raise();
  activateWindow();
}

// An action is enabled only if it has an id, the form enables that id, the host gives device
// commands when NeedsCommands requires them, and, for Logout, the host gives logOut. The view
// receives each tag with its result before the action is set, and the device picture is refreshed
// at the end.
void TTreeAppWindow::UpdateActions() {
  for (const auto& [action, tag] : tags_) {
    bool enabled = false;
    const auto own = ids_.find(action);
    if (own != ids_.end()) {
      const TTreeAppAction id = own->second;
      enabled = form_->Enabled(id) && (!NeedsCommands(id) || host_.commands != nullptr) &&
                (id != TTreeAppAction::Logout || static_cast<bool>(host_.logOut));
    }
    form_->ViewUpdates(tag, enabled);
    action->setEnabled(enabled);
  }
  form_->UpdateDeviceImage();
}

void TTreeAppWindow::Execute(TTreeAppAction id) {
  QAction* action = Action(id);
  // If the view handles the tag, the action ends there; the window's own handler runs only when
  // ViewExecutes returns false. MakeAction put every action with an id into tags_, so the lookup
  // adds no key.
  if (action != nullptr && form_->ViewExecutes(tags_[action])) return;
  // Any std::exception from a handler becomes an error message through the notifier instead of
  // leaving the slot.
  try {
    ExecuteOwn(id);
  } catch (const std::exception& e) {
    ShowError(e);
  }
}

void TTreeAppWindow::ExecuteOwn(TTreeAppAction id) {
  using A = TTreeAppAction;
  // Actions arrive through triggered() with no event attached, so the modifier state is read at
  // this point.
  const Qt::KeyboardModifiers keys = QGuiApplication::queryKeyboardModifiers();
  const bool ctrl = (keys & Qt::ControlModifier) != 0;
  switch (id) {
    case A::Login:
    case A::ManualLogin:
    case A::NewDevice:
    case A::NewProject:
      // Four separate entries all lead to the host's one login request.
      if (host_.requestLogin) host_.requestLogin();
      break;
    case A::Commander:
      if (host_.openCommander) host_.openCommander();
      break;
    case A::Logout: form_->LogOut(); break;
    case A::Exit: close(); break;
    case A::Open:
    case A::OpenProject:
    case A::SaveAs:
    case A::Save: {
      // Does nothing unless the form enables the id and the selected device has a module service.
      if (!form_->Enabled(id) || !form_->SelectedStatus().hasModuleService) break;
      const bool save = id == A::SaveAs || id == A::Save;
      // Opening also offers all files; saving offers only the configuration type, and SaveAs alone
      // sets tvc as the default extension.
      const QString filter = save ? QStringLiteral("Trivek Configuration (*.tvc)|*.tvc")
                                  : QStringLiteral("Trivek Configuration (*.tvc)|*.tvc|All files (*.*)|*.*");
      const std::optional<std::string> file =
          AskFile(filter, id == A::SaveAs ? QStringLiteral("tvc") : QString(), save);
      if (file) form_->Command(id, *file);
      break;
    }
    case A::Start:
    case A::Stop:
    case A::Reset: form_->Command(id); break;
    case A::Download: {
      if (!form_->Enabled(id)) break;
      const std::optional<std::string> file = AskFile(
          QStringLiteral("H86 file (*.h86)|*.h86|HX2 file (*.hx2)|*.hx2|GR2 file (*.gr2)|*.gr2"), QStringLiteral("h86"),
          false);
      // Holding Ctrl passes true as the command's third argument.
      if (file) form_->Command(id, *file, ctrl);
      break;
    }
    // Ctrl and Shift become the two RunScript flags.
    case A::RunScript: form_->RunScript(ctrl, (keys & Qt::ShiftModifier) != 0); break;
    case A::UnitMetric:
    case A::UnitSI:
    case A::UnitEnglish:
      if (host_.setUnitSystem) host_.setUnitSystem(TTreeAppForm::UnitSystemOf(id));
      // The chosen entry is checked whether or not the host offers setUnitSystem; CheckUnitSystem
      // reads the host's value again on the next show.
      Action(id)->setChecked(true);
      break;
    case A::About:
      QMessageBox::about(this, QStringLiteral("About Dravoneth"),
                         QStringLiteral("Trivek Dravoneth 3.0\nThe engineering tool for the Trivek motion drives."));
      break;
    case A::HomePage:
      if (OpenUrl) OpenUrl(QString::fromLatin1(kHomePage));
      break;
  }
}

void TTreeAppWindow::ShowError(const std::exception& e) { host_.notifier.Message(e.what(), MsgKind::Error); }

std::optional<std::string> TTreeAppWindow::DefaultAskFile(const QString& filter, const QString& defaultExt,
                                                          bool save) {
  return AskFileWithDialog(this, filter, defaultExt, save);
}

void TTreeAppWindow::CheckUnitSystem() {
  // With no host getter the system counts as 0, and an entry is checked only when UnitSystemOf
  // maps it to that value.
  const int system = host_.unitSystem ? host_.unitSystem() : 0;
  for (TTreeAppAction id : {TTreeAppAction::UnitMetric, TTreeAppAction::UnitSI, TTreeAppAction::UnitEnglish})
    Action(id)->setChecked(TTreeAppForm::UnitSystemOf(id) == system);
}

void TTreeAppWindow::Activated(bool active) {
  // Pairs each host list with this window's insert point: the window list with formList_ and the
  // tool list with viewList_.
  const std::pair<TMenuList*, TQtMenuInsertPoint*> lists[] = {{&host_.windowMenu, formList_.get()},
                                                             {&host_.toolMenu, viewList_.get()}};
  for (auto [list, point] : lists) {
    if (active) {
      // A list that already sits at this point is skipped, so repeated activations change nothing.
      if (list->InsertPoint() == point) continue;
      // Another window may not have let go yet: activation order between
      // windows is the platform's.
      if (list->InsertPoint() != nullptr) list->MenuListRequest(list->InsertPoint(), false);
      point->SetList(list);
      list->MenuListRequest(point, true);
    } else if (list->InsertPoint() == point) {
      list->MenuListRequest(point, false);
    }
  }
}

void TTreeAppWindow::ReleaseLists() {
  // Null insert points mean BuildMenus never ran, and nothing is released then.
  if (formList_ && viewList_) Activated(false);
}

// Hiding the tree saves its width; showing it gives that width back out of the splitter's total.
// For example, a total of 800 with leftWidth_ 240 gives sizes 240 and 560, and a total below
// leftWidth_ leaves the right pane 0.
void TTreeAppWindow::ToggleTree() {
  if (leftPanel_->isVisible()) {
    leftWidth_ = leftPanel_->width();
    leftPanel_->hide();  // the splitter's handle goes with it
    treeToggle_->setToolTip(QStringLiteral("Show Tree"));
  } else {
    leftPanel_->show();
    treeToggle_->setToolTip(QStringLiteral("Hide Tree"));
    const QList<int> sizes = splitter_->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    splitter_->setSizes({leftWidth_, std::max(0, total - leftWidth_)});
  }
}

void TTreeAppWindow::LoginOnKey() {
  // Only the top node logs in; on any other node, a double click or Return does nothing here.
  if (form_->TopNodeSelected()) Execute(TTreeAppAction::Login);
}

bool TTreeAppWindow::event(QEvent* event) {
  // The menu lists move before Qt's own handling of the activation change.
  if (event->type() == QEvent::WindowActivate) Activated(true);
  if (event->type() == QEvent::WindowDeactivate) Activated(false);
  return QMainWindow::event(event);
}

void TTreeAppWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Each time the window is shown, the tree is fully expanded and the unit menu and actions are
  // brought up to date.
  form_->ExpandAll();
  CheckUnitSystem();
  UpdateActions();
}

void TTreeAppWindow::closeEvent(QCloseEvent* event) {
  // The close is accepted every time, but closed_ keeps the teardown below to one run.
  event->accept();
  if (closed_) return;
  closed_ = true;
  // The order is: stop the idle updates, give back the menu lists, unbind the form, and only then
  // tell the host.
  idle_.stop();
  ReleaseLists();
  form_->Unbind();
  if (host_.onClose) host_.onClose(*this);
}

bool TTreeAppWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == tree_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      // Return on any node but the top one goes on to the tree's default handling.
      if (!form_->TopNodeSelected()) return false;
      LoginOnKey();
      return true;
    }
    if (key == Qt::Key_F2) {
      // F2 is always consumed, but it starts an edit only when the form allows editing the current
      // item.
      if (form_->SelectedEditable() && tree_->currentItem() != nullptr) tree_->editItem(tree_->currentItem());
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}
