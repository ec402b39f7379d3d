// The module tree window under Qt's offscreen platform: its menus and tool
// bar as the engineer sees them, actions following the selected device's
// status, the window lists under the active window, and a screenshot.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <QToolButton>
#include <filesystem>
#include <memory>

#include "app/model/MenuList.h"
#include "app/model/ModelItem.h"
#include "app/model/ModelManager.h"
#include "tests/app/model/ModelTestKit.h"
#include "tests/ui/QtApp.h"
#include "ui/tree/TreeAppWindow.h"

namespace {

// What a menu shows, "-" for a separator, hidden items left out.
std::vector<std::string> Texts(const QList<QAction*>& actions) {
  // Keeps each action's raw text, ampersand mnemonics included, so expectations are written as
  // "&File" rather than "File".
  std::vector<std::string> texts;
  for (QAction* action : actions) {
    // Hidden actions are dropped before the separator check, so a hidden separator leaves no "-"
    // either. Raw indexes elsewhere, such as actions()[10], still count hidden entries.
    if (!action->isVisible()) continue;
    texts.push_back(action->isSeparator() ? "-" : action->text().toStdString());
  }
  return texts;
}

// Matches the title with its ampersand and returns the first hit, or nullptr. It does not filter
// on visibility, so it can still reach the hidden "&Edit" menu.
QMenu* MenuOf(QMainWindow& window, const QString& title) {
  for (QAction* action : window.menuBar()->actions())
    if (action->text() == title) return action->menu();
  return nullptr;
}

// Project / BOX1 (a device) / Parameters, Variables, Oscilloscope
class TreeWindow : public ::testing::Test {
 protected:
  TreeWindow() {
    TestApp();
    model.Root().SetCaption("Project");
    model.Root().SetImageIndex(13);
    box = &Add(model.Root(), "BOX1 (COM1)", 87);
    // Any property other than "DeviceName" answers empty. The fixture's statusOf maps only "BOX1"
    // to box, so these two strings must agree for the device node to get a status.
    box->OnGetProperty = [](std::string_view name) { return name == "DeviceName" ? std::string("BOX1") : ""; };
    for (const char* section : {"Parameters", "Variables", "Oscilloscope"}) Add(*box, section, 20);
    // Refreshed once, after the whole tree is built and before any window binds to the model.
    model.Refresh();
  }
  // Each QPointer is null once Qt has deleted its window (see the DeferredDelete flush in the
  // window-list test), and deleting null does nothing.
  ~TreeWindow() override {
    for (const QPointer<TTreeAppWindow>& window : windows) delete window.data();
  }

  // Returns the new item so callers can hang children on it, as the constructor does with box.
  TModelItem& Add(TModelItem& parent, const std::string& caption, int image) {
    TModelItem& item = model.CreateItem();
    item.SetCaption(caption);
    item.SetImageIndex(image);
    parent.AddChild(item);
    return item;
  }

  // Wires the host's callbacks to fixture fields so a test can both steer and observe the window.
  // Logins are counted, the unit system is read from and written to unitSystem, logout completes
  // at once, and closing removes the window from windowMenu.
  TTreeAppWindow& Open(const std::string& caption = "") {
    TTreeAppHost host{notifier, windowMenu, toolMenu};
    host.requestLogin = [this] { ++logins; };
    host.unitSystem = [this] { return unitSystem; };
    host.setUnitSystem = [this](int system) { unitSystem = system; };
    host.statusOf = [this](const std::string& device) {
      // The copy is taken on each call, so a test can change status between UpdateActions calls.
      // deviceItem is filled in per query: box for "BOX1", otherwise nullptr.
      TSelectedDeviceStatus s = status;
      s.deviceItem = device == "BOX1" ? box : nullptr;
      return s;
    };
    host.logOut = [](const std::string&, std::function<void()> done) { done(); };
    host.commands = &commands;
    host.onClose = [this](IAppWindow& window) { windowMenu.Remove(&window); };
    auto* window = new TTreeAppWindow(std::move(host), caption);
    window->Bind(model);
    // The pointer is converted to IAppWindow* so the stored key is the same address that onClose
    // passes to Remove and that OnClick reports. With multiple inheritance that subobject address
    // can differ from the window's own address.
    windowMenu.Add(window->Caption(), "", static_cast<IAppWindow*>(window));
    windows.emplace_back(window);
    return *window;
  }

  // Makes the device row current and calls SelectionChanged directly, without waiting for the
  // window's delayed report. A failed ASSERT here returns from this helper only.
  void SelectBox(TTreeAppWindow& window) {
    window.Form().ExpandAll();
    ASSERT_GT(window.Tree().topLevelItem(0)->childCount(), 0);
    window.Tree().setCurrentItem(window.Tree().topLevelItem(0)->child(0));
    window.Form().SelectionChanged();  // the window reports it 250 ms later
  }

  TaskTestKit kit;
  TModelManager model{kit.scheduler};
  TModelItem* box = nullptr;
  NotifierSpy notifier;
  TMenuList windowMenu{true, true};
  TMenuList toolMenu{false, false};
  DeviceCommandLog commands;
  TSelectedDeviceStatus status;
  int logins = 0;
  int unitSystem = 1;
  // QPointer rather than a raw pointer, so the destructor can skip windows that are already gone.
  std::vector<QPointer<TTreeAppWindow>> windows;
};

TEST_F(TreeWindow, MenusToolBarAndCaptionsAsTheEngineerSeesThem) {
  TTreeAppWindow& window = Open();
  EXPECT_EQ(window.windowTitle().toStdString(), "Trivek Dravoneth - V 3.0");
  EXPECT_EQ(Texts(window.menuBar()->actions()),
            (std::vector<std::string>{"&File", "&Options", "&View", "&Window", "&Help"}))
      << "\"&Edit\" is there but hidden";
  EXPECT_NE(MenuOf(window, "&Edit"), nullptr);
  EXPECT_EQ(Texts(MenuOf(window, "&File")->actions()),
            (std::vector<std::string>{"&Login...", "Manual login...", "Lo&gout", "-", "&Run Script", "-", "S&tart",
                                      "&Reset", "&Download...", "-", "&New", "New project", "&Save...", "-",
                                      "E&xit"}));
  // Index 10 counts raw actions. It lands on "&New" in the visible list above only because no
  // hidden action precedes it in File.
  QMenu* fresh = MenuOf(window, "&File")->actions()[10]->menu();
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(Texts(fresh->actions()), (std::vector<std::string>{"Com&mander", "&Device..."})) << "\"&Grid\" hidden";
  // The first Options entry is the "Unit &System" submenu, as the next line confirms.
  QMenu* units = MenuOf(window, "&Options")->actions()[0]->menu();
  EXPECT_EQ(MenuOf(window, "&Options")->actions()[0]->text().toStdString(), "Unit &System");
  EXPECT_EQ(Texts(units->actions()), (std::vector<std::string>{"M&etric", "SI", "English"}));
  EXPECT_EQ(Texts(MenuOf(window, "&Help")->actions()), (std::vector<std::string>{"&About", "&Trivek Home Page"}));
  EXPECT_EQ(MenuOf(window, "&View")->actions()[0]->objectName().toStdString(), "_ViewList");
  EXPECT_EQ(MenuOf(window, "&Window")->actions()[0]->objectName().toStdString(), "_FormList");

  std::vector<std::string> tools, hints;
  // Unlike Texts, hidden tool bar actions are kept. Hints skip separators, so hints are indexed
  // among non-separators: "S&tart" is tools[12] but hints[8].
  for (QAction* action : window.ToolBar().actions()) {
    tools.push_back(action->isSeparator() ? "-" : action->text().toStdString());
    if (!action->isSeparator()) hints.push_back(action->toolTip().toStdString());
  }
  EXPECT_EQ(tools, (std::vector<std::string>{"Tree", "-", "Open...", "&Save...", "&Print", "-", "Cu&t", "&Copy",
                                             "&Paste", "-", "&Run Script", "-", "S&tart", "Stop", "&Reset",
                                             "&Download..."}));
  EXPECT_EQ(hints[0], "Hide Tree");
  EXPECT_EQ(hints[1], "Open project");
  EXPECT_EQ(hints[2], "Save");
  EXPECT_EQ(hints[8], "Start");
  EXPECT_EQ(hints[9], "Stop");
  for (const char* name : {"LeftPanel", "MainTreeView", "Panel", "StatusBar1"})
    EXPECT_NE(window.findChild<QWidget*>(name), nullptr) << name;
}

TEST_F(TreeWindow, ActionsFollowTheSelectedDevicesStatus) {
  TTreeAppWindow& window = Open();
  QAction* start = window.Action(TTreeAppAction::Start);
  QAction* logout = window.Action(TTreeAppAction::Logout);
  window.UpdateActions();
  // Nothing is selected yet, so statusOf is never asked for "BOX1" and deviceItem stays null.
  EXPECT_FALSE(start->isEnabled()) << "the top node has no device";
  EXPECT_TRUE(window.Action(TTreeAppAction::Login)->isEnabled());
  SelectBox(window);
  // Positional aggregate initialisation. canControl is still false here, so Start stays off while
  // Logout turns on.
  status = {true, 2, false, false, true, nullptr};
  window.UpdateActions();
  EXPECT_FALSE(start->isEnabled()) << "the drive does not accept control";
  EXPECT_TRUE(logout->isEnabled());
  // The form rewrites the device node's image to match its control state, switching to
  // kImageControllable once canControl is set.
  EXPECT_EQ(box->ImageIndex(), TTreeAppForm::kImageNoControl);
  status.canControl = true;
  window.UpdateActions();
  EXPECT_TRUE(start->isEnabled());
  EXPECT_EQ(box->ImageIndex(), TTreeAppForm::kImageControllable);
  start->trigger();
  window.Action(TTreeAppAction::Reset)->trigger();
  // Both commands carry "BOX1", the DeviceName the item reports, not its caption "BOX1 (COM1)".
  EXPECT_EQ(commands.lines, (std::vector<std::string>{"start BOX1", "reset BOX1"}));
  status.isRunning = true;
  window.UpdateActions();
  EXPECT_FALSE(start->isEnabled());
  EXPECT_TRUE(window.Action(TTreeAppAction::Stop)->isEnabled());
  // Replacing AskFile keeps any dialog from opening. The stub checks the filter, extension and
  // save flag, and its fixed path must come back in the logged save command.
  window.AskFile = [](const QString& filter, const QString& ext, bool save) -> std::optional<std::string> {
    EXPECT_EQ(filter.toStdString(), "Trivek Configuration (*.tvc)|*.tvc");
    EXPECT_EQ(ext.toStdString(), "tvc");
    EXPECT_TRUE(save);
    return std::string("/d/a.tvc");
  };
  window.Action(TTreeAppAction::SaveAs)->trigger();
  EXPECT_EQ(commands.lines.back(), "save BOX1 /d/a.tvc");
}

TEST_F(TreeWindow, KeysTreeToggleAndUnitItems) {
  TTreeAppWindow& window = Open();
  window.show();
  // unitSystem starts at 1, and on show that value is reflected as Metric checked. Triggering
  // English then writes 2.
  EXPECT_TRUE(window.Action(TTreeAppAction::UnitMetric)->isChecked()) << "checked on show";
  EXPECT_TRUE(window.Tree().topLevelItem(0)->child(0)->isExpanded()) << "the whole tree is expanded on show";
  window.Action(TTreeAppAction::UnitEnglish)->trigger();
  EXPECT_EQ(unitSystem, 2);
  EXPECT_FALSE(window.Action(TTreeAppAction::UnitMetric)->isChecked());

  window.Tree().setFocus();
  // With the top node current, Enter calls requestLogin. With the device node current, logins
  // stays at 1.
  QTest::keyClick(&window.Tree(), Qt::Key_Return);
  EXPECT_EQ(logins, 1) << "Enter on the top node logs in";
  SelectBox(window);
  QTest::keyClick(&window.Tree(), Qt::Key_Return);
  EXPECT_EQ(logins, 1);

  // Each trigger flips the left panel's visibility and the tooltip together. Two triggers return
  // to the start state.
  window.TreeToggle().trigger();
  EXPECT_FALSE(window.LeftPanel().isVisible());
  EXPECT_EQ(window.TreeToggle().toolTip().toStdString(), "Show Tree");
  window.TreeToggle().trigger();
  EXPECT_TRUE(window.LeftPanel().isVisible());
  EXPECT_EQ(window.TreeToggle().toolTip().toStdString(), "Hide Tree");
}

TEST_F(TreeWindow, TheWindowListShowsUnderTheActiveWindowOnly) {
  TTreeAppWindow& first = Open("First");
  TTreeAppWindow& second = Open("Second");
  toolMenu.Add("&Debug Window", "", nullptr);
  void* clicked = nullptr;
  windowMenu.OnClick = [&](void* object) { clicked = object; };
  // Activated is called directly here. The last test drives the same path through real platform
  // activation.
  first.Activated(true);
  EXPECT_EQ(Texts(first.WindowMenu().actions()), (std::vector<std::string>{"&1 First", "&2 Second"}));
  EXPECT_EQ(Texts(first.ViewMenu().actions()), (std::vector<std::string>{"&Debug Window"}));
  EXPECT_TRUE(Texts(second.WindowMenu().actions()).empty());

  // The second window may become active before the first hears it lost it.
  second.Activated(true);
  // The late deactivation of first must not take the lists from second, which already holds them.
  first.Activated(false);
  EXPECT_TRUE(Texts(first.WindowMenu().actions()).empty());
  EXPECT_EQ(Texts(second.WindowMenu().actions()), (std::vector<std::string>{"&1 First", "&2 Second"}));
  // Raw index 0 is the hidden "_FormList" anchor, so index 1 is "&1 First", and OnClick receives
  // first's IAppWindow pointer.
  second.WindowMenu().actions()[1]->trigger();
  EXPECT_EQ(clicked, static_cast<IAppWindow*>(&first));

  second.close();
  // Flushes deferred deletions so anything the close scheduled with deleteLater runs before the
  // checks.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(windowMenu.InsertPoint(), nullptr) << "a closed window lets go of the lists";
  EXPECT_EQ(windowMenu.Count(), 1);
  first.Activated(true);
  // The numbering restarts from the remaining entry, so First is again "&1".
  EXPECT_EQ(Texts(first.WindowMenu().actions()), (std::vector<std::string>{"&1 First"}));
}

TEST_F(TreeWindow, ThePlatformsActivationMovesTheLists) {
  TTreeAppWindow& first = Open("First");
  TTreeAppWindow& second = Open("Second");
  first.ShowWindow();
  // Real activation through the platform, not a direct Activated call, moves the lists from one
  // window to the other.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&first));
  EXPECT_EQ(Texts(first.WindowMenu().actions()).size(), 2u);
  second.ShowWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&second));
  EXPECT_TRUE(Texts(first.WindowMenu().actions()).empty());
  EXPECT_EQ(Texts(second.WindowMenu().actions()).size(), 2u);
}

// The screenshot: the window with a device in the tree, written to the
// build tree as TreeAppWindow.png.
TEST_F(TreeWindow, RendersWithADeviceInTheTree) {
  TTreeAppWindow& window = Open();
  // Shown before selecting, so SelectBox's ExpandAll acts on a visible, laid-out tree.
  status = {true, 2, true, false, true, nullptr};
  window.show();
  SelectBox(window);
  window.UpdateActions();
  model.Refresh();
  const QPixmap shot = window.grab();
  ASSERT_FALSE(shot.isNull());
  const std::filesystem::path file = std::filesystem::path(DV_SCREENSHOT_DIR) / "TreeAppWindow.png";
  ASSERT_TRUE(shot.save(QString::fromStdString(file.string()), "PNG"));
  // More than 1000 bytes shows that an actual image was written, not a near-empty file.
  EXPECT_GT(std::filesystem::file_size(file), 1000u);
}

}  // namespace
