// The profile windows in the windowed program against the simulated drive:
// the "Profiles" node opens the profile manager window, whose "Add new
// Profile" asks the new-profile dialog and lists the profile it makes; a
// profile's node opens its edit window. The test writes screenshots of
// both (build/ProfileManager.png, build/ProfileEdit.png).
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "tests/ui/ProgramOverSimulator.h"
#include "ui/curves/NewProfileDialog.h"
#include "ui/curves/ProfileEditForm.h"
#include "ui/curves/ProfileManagerForm.h"

namespace {

// Fixture for the profile windows. `node` keeps the "Profiles" tree item that OpenManager finds,
// and ProfileNode relies on it. `poll` keeps the timer from the latest WhenDialogShows call.
class ProfileWindows : public uitest::ProgramOverSimulator {
 protected:
  // The waits run in order: login, device start, the "Profiles" node appearing, then the manager
  // form showing once that node is made current.
  void OpenManager() {
    ASSERT_TRUE(LoginThroughDialog("Drive on serial line", "COM1", "Axis X"));
    ASSERT_TRUE(WaitStarted("BOX1", 15000));
    // The lambda assigns `node` as a side effect, so the item found on the successful try is kept
    // after the wait ends.
    ASSERT_TRUE(WaitUntil([&] { return (node = OpenNode("Axis X on COM1", {"Profiles"})) != nullptr; }, 3000));
    Window()->Tree().setCurrentItem(node);
    ASSERT_TRUE(WaitUntil([&] { return Manager() != nullptr; }, 5000));
  }
  TProfileManagerMainForm* Manager() { return ShownForm<TProfileManagerMainForm>(); }
  QTreeWidgetItem* Row(const QString& name) {
    // Only exact matches in column 0 count; if several rows match, the first one is returned.
    const auto found = Manager()->List().findItems(name, Qt::MatchExactly, 0);
    return found.isEmpty() ? nullptr : found.front();
  }
  QTreeWidgetItem* ProfileNode(const QString& name) {
    // The tree node is expanded before its child is looked up. `node` must already be set by
    // OpenManager.
    node->setExpanded(true);
    return Child(node, name);
  }
  // What to do with the new-profile dialog once it shows: it runs its own
  // loop inside the provider's turn, so a timer reaches it from there.
  void WhenDialogShows(std::function<void(TNewProfileDialog&)> act) {
    // make_unique replaces any earlier timer, destroying it together with its connection.
    poll = std::make_unique<QTimer>();
    poll->setInterval(10);
    QObject::connect(poll.get(), &QTimer::timeout, [this, act] {
      // Every 10 ms the active modal widget is checked. Other modal widgets, or a dialog not yet
      // visible, are skipped and polling goes on.
      auto* dialog = dynamic_cast<TNewProfileDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr || !dialog->isVisible()) return;
      // The timer is stopped before `act`, so `act` runs only once even if it re-enters the event
      // loop.
      poll->stop();
      act(*dialog);
    });
    poll->start();
  }

  QTreeWidgetItem* node = nullptr;
  std::unique_ptr<QTimer> poll;
};

TEST_F(ProfileWindows, AddsAProfileThroughTheDialogAndOpensItsEditWindow) {
  OpenManager();
  TProfileManagerMainForm& manager = *Manager();
  EXPECT_EQ(manager.windowTitle(), "Profile Manager");
  QStringList headers;
  for (int i = 0; i < manager.List().columnCount(); ++i)
    headers << manager.List().headerItem()->text(i) + " " + QString::number(manager.List().columnWidth(i));
  EXPECT_EQ(headers.join("|"), "Name 110|Dimensions 80|Wizard 80|Start 80|End 80|Length 80");
  QStringList hints;
  for (QAction* action : manager.Tools().actions()) hints << action->toolTip();
  EXPECT_EQ(hints.join("|"),
            "Load Profiles from File|Save Profiles into File|Upload Profiles from Controller|"
            "Download Profile to Controller|Add new Profile|Remove Profiles|Edit Profile");
  EXPECT_EQ(manager.List().topLevelItemCount(), 0);

  QStringList shown;
  // The dialog's values are read before the name is set to "Lift". The first four entries are the
  // title, default name, x axis and y axis.
  WhenDialogShows([&](TNewProfileDialog& dialog) {
    shown << dialog.windowTitle() << dialog.NameEdit().text() << dialog.XAxisBox().currentText()
          << dialog.YAxisBox().currentText();
    for (QLabel* label : dialog.findChildren<QLabel*>()) shown << label->text();
    dialog.NameEdit().setText("Lift");
    dialog.accept();
  });
  manager.Action(TProfileAction::Add).trigger();
  // The dialog runs within trigger, and the new row is awaited afterwards.
  ASSERT_TRUE(WaitUntil([&] { return Row("Lift") != nullptr; }, 5000));
  EXPECT_EQ(shown.mid(0, 4).join("|"), "New Profile|NewProfile|Time|Position");
  EXPECT_TRUE(shown.contains("Define Name and Type of new profile:")) << shown.join("|").toStdString();
  // Column 1 of the first profile reads "1"; the second profile below reads "2".
  EXPECT_EQ(Row("Lift")->text(1), "1");
  // The profile also appears as a child under the tree's "Profiles" node.
  ASSERT_TRUE(WaitUntil([&] { return ProfileNode("Lift") != nullptr; }, 3000));

  // The default name, by the Insert key on the list.
  WhenDialogShows([](TNewProfileDialog& dialog) { dialog.accept(); });
  manager.List().setFocus();
  // The Insert key on the focused list goes through the same dialog as Add.
  QTest::keyClick(&manager.List(), Qt::Key_Insert);
  ASSERT_TRUE(WaitUntil([&] { return Row("NewProfile") != nullptr; }, 5000));
  EXPECT_EQ(Row("NewProfile")->text(1), "2");

  // A cancelled dialog adds nothing; the actions without effect do nothing.
  WhenDialogShows([](TNewProfileDialog& dialog) { dialog.reject(); });
  manager.Action(TProfileAction::Add).trigger();
  // An inactive timer means it found the dialog and rejected it.
  ASSERT_TRUE(WaitUntil([&] { return !poll->isActive(); }, 5000));
  // Each action is triggered once. Afterwards the list must still have two rows, and no message
  // box may have come up.
  for (TProfileAction action : {TProfileAction::Load, TProfileAction::Save, TProfileAction::Upload,
                                TProfileAction::Download, TProfileAction::Remove, TProfileAction::Edit})
    manager.Action(action).trigger();
  // The wait lets any work posted by the triggers run before the check.
  QTest::qWait(100);
  EXPECT_EQ(manager.List().topLevelItemCount(), 2);
  EXPECT_TRUE(MessageBoxTexts().empty());

  // Join is the only action here expected to raise a message box; its text is compared exactly.
  manager.Action(TProfileAction::Join).trigger();
  ASSERT_TRUE(WaitUntil([&] { return !MessageBoxTexts().empty(); }, 3000));
  EXPECT_EQ(MessageBoxTexts().front(), "JoinProfilesExe");
  // The box is closed so it does not block later steps or appear in the screenshot.
  CloseMessageBoxes();

  // Resizing and then processing events completes the layout before the grab.
  Window()->resize(760, 480);
  QApplication::processEvents();
  EXPECT_TRUE(Window()->grab().toImage().save(QString::fromStdString(DV_SCREENSHOT_DIR "/ProfileManager.png"), "PNG"));

  // Selecting the "Lift" child replaces the manager with the profile's edit form.
  Window()->Tree().setCurrentItem(ProfileNode("Lift"));
  ASSERT_TRUE(WaitUntil([&] { return ShownForm<TProfileEditForm>() != nullptr; }, 5000));
  TProfileEditForm& edit = *ShownForm<TProfileEditForm>();
  QStringList pages;
  for (int i = 0; i < edit.Pages().count(); ++i) pages << edit.Pages().tabText(i);
  EXPECT_EQ(pages.join("|"), "Settings|Setpoint List|Diagrams");
  ASSERT_NE(edit.Model(), nullptr);
  EXPECT_TRUE(edit.Model()->Client().IsConnected());
  EXPECT_EQ(edit.NameLabel().text(), "Lift");
  QApplication::processEvents();
  EXPECT_TRUE(Window()->grab().toImage().save(QString::fromStdString(DV_SCREENSHOT_DIR "/ProfileEdit.png"), "PNG"));
}

}  // namespace
