// The module tree window's logic on an in-memory tree: which view shows for
// the selected item, the state each item keeps, and which actions the
// selected device's status enables.
#include <gtest/gtest.h>

#include "app/model/TreeAppForm.h"
#include "runtime/Exception.h"
#include "tests/app/model/ModelTestKit.h"

namespace {

// Box1 holds two axes that share one view factory, plus Plain, which has no factory. Box1 answers
// DeviceName with BOX1, and the form reaches that answer by looking up an item's parents.
class TreeApp : public ModelFixture {
 protected:
  TreeApp() {
    axisA.SetViewFactory(&factory);
    axisB.SetViewFactory(&factory);
    box.OnGetProperty = [](std::string_view name) { return name == "DeviceName" ? std::string("BOX1") : ""; };
    // The items are made by member initialisers, which run before this body, so this refresh shows
    // them to the tree that is bound next.
    model.Refresh();
    form.Bind(model, tree);
    // Expanding gives Box1 and its children tree nodes, so Node and Select can find them.
    tree.UserExpand(tree.TopNode());
    tree.UserExpand(Node("Box1"));
  }
  void Select(std::string_view path) {
    tree.Select(Node(path));
    form.SelectionChanged();  // the window reports it 250 ms later
  }
  // Reads the ShownCount that StubView attaches to the current item; it counts how often that item
  // was attached.
  int Shown() const { return static_cast<ShownCount*>(form.CurrentView()->Data())->shown; }

  std::vector<std::string> log;
  StubFactory factory{log};
  TModelItem& box = Add(model.Root(), "Box1");
  TModelItem& axisA = Add(box, "Axis A");
  TModelItem& axisB = Add(box, "Axis B");
  TModelItem& plain = Add(box, "Plain");
  PaneStub hostPanel{"host"};
  PaneStub hostStatus{"statusbar"};
  bool panelVisible = true;
  // Declared after the panes and panelVisible because it takes the panes' handles and writes
  // panelVisible, and members are initialised in declaration order.
  TTreeAppForm form{notifier, hostPanel.Handle(), hostStatus.Handle(), [this](bool on) { panelVisible = on; }};
};

TEST_F(TreeApp, ViewsFollowTheSelectionAndEachItemKeepsItsState) {
  EXPECT_TRUE(form.TopNodeSelected()) << "binding selects the top node";
  EXPECT_FALSE(panelVisible);
  Select("Box1/Axis A");
  ASSERT_NE(form.CurrentView(), nullptr);
  TApplicationView* first = form.CurrentView();
  EXPECT_TRUE(panelVisible);
  EXPECT_EQ(Shown(), 1);
  // A fresh view is created, given the item's data, attached, and then given data again.
  EXPECT_EQ(log, (std::vector<std::string>{"1:created", "1:data", "1:attached", "1:data"}));

  Select("Box1/Plain");
  EXPECT_EQ(form.CurrentView(), nullptr);
  EXPECT_FALSE(panelVisible) << "an item without views hides the pane";
  // The view goes back to the factory's pool instead of being destroyed.
  EXPECT_EQ(factory.PoolCount(), 1u);

  Select("Box1/Axis B");
  // Axis B gets the pooled view but its own ShownCount, which starts at 1, while Axis A's count
  // comes back as 2.
  EXPECT_EQ(form.CurrentView(), first) << "one pooled view serves both items";
  EXPECT_EQ(Shown(), 1) << "with B's own state";
  Select("Box1/Axis A");
  EXPECT_EQ(Shown(), 2) << "A's state came back";
  EXPECT_EQ(factory.ViewCount(), 1u);

  // Slot 5 does not exist, so the pane hides and no view is current. Slot 0 then shows Axis A
  // again, which makes its count 3.
  form.ShowView(5);
  EXPECT_FALSE(panelVisible) << "no such view slot";
  EXPECT_EQ(form.CurrentView(), nullptr);
  form.ShowView(0);
  EXPECT_EQ(Shown(), 3);
}

TEST_F(TreeApp, RemovingTheShownItemPutsItsViewAway) {
  Select("Box1/Axis A");
  model.BeginUpdate();
  // The removal happens inside a bracket, and the refresh below is called directly rather than
  // waiting for the model's task.
  box.RemoveChild(axisA);
  model.EndUpdate();
  model.Refresh();
  // The selection falls to the parent and takes the view back to the pool, and the form's entry
  // matches the binding's.
  EXPECT_EQ(SelectedPath(), "Box1");
  EXPECT_EQ(form.CurrentView(), nullptr) << "the view went with the selection";
  EXPECT_EQ(factory.PoolCount(), 1u);
  EXPECT_EQ(form.CurrentEntry(), form.Binding()->SelectedEntry());
}

TEST_F(TreeApp, ActionsFollowTheSelectedDevicesStatus) {
  TSelectedDeviceStatus status;
  std::string asked, selectedDevice = "-";
  // StatusOf records which device it was asked about, and Enabled decides from the status it
  // returns.
  form.StatusOf = [&](const std::string& device) {
    asked = device;
    return status;
  };
  form.OnDeviceSelected = [&](const std::string& device) { selectedDevice = device; };
  EXPECT_FALSE(form.Enabled(TTreeAppAction::Stop)) << "the top node has no device";
  EXPECT_TRUE(form.Enabled(TTreeAppAction::Login));

  Select("Box1/Axis B");
  EXPECT_EQ(selectedDevice, "BOX1") << "found through the item's parents";
  struct Case {
    TSelectedDeviceStatus status;
    bool logout, save, start, stop;
  };
  // Row three turns every action on. Each other row differs from it in the first field, the second
  // and third fields, the fourth field or the fifth field, which shows what each of them disables.
  const Case cases[] = {
      {{false, 2, true, false, true}, false, false, false, false},
      {{true, 1, false, false, true}, false, true, false, false},
      {{true, 2, true, false, true}, true, true, true, true},
      {{true, 2, true, true, true}, true, true, false, true},
      {{true, 2, true, false, false}, true, true, false, true},
  };
  for (const Case& c : cases) {
    status = c.status;
    EXPECT_EQ(form.Enabled(TTreeAppAction::Logout), c.logout);
    EXPECT_EQ(form.Enabled(TTreeAppAction::SaveAs), c.save);
    EXPECT_EQ(form.Enabled(TTreeAppAction::Start), c.start);
    EXPECT_EQ(form.Enabled(TTreeAppAction::Stop), c.stop);
    // Download is expected to follow Stop in every row.
    EXPECT_EQ(form.Enabled(TTreeAppAction::Download), c.stop);
    EXPECT_TRUE(form.Enabled(TTreeAppAction::RunScript));
  }
  EXPECT_EQ(asked, "BOX1");
}

TEST_F(TreeApp, TheShownViewTakesActionsFirst) {
  EXPECT_FALSE(form.ViewExecutes(atCopy)) << "no view";
  Select("Box1/Axis A");
  int copies = 0;
  // The handler claims only atCopy, so atPaste stays with the form and ViewExecutes reports false.
  form.CurrentView()->OnExecuteAction = [&](TViewAction& action, bool& handled) {
    handled = action.Tag == atCopy;
    copies += handled;
  };
  form.CurrentView()->OnUpdateAction = [](TViewAction& action, bool& handled) {
    handled = action.Tag == atCopy;
    action.Enabled = false;
  };
  EXPECT_TRUE(form.ViewExecutes(atCopy));
  EXPECT_FALSE(form.ViewExecutes(atPaste));
  bool enabled = true;
  EXPECT_TRUE(form.ViewUpdates(atCopy, enabled));
  EXPECT_FALSE(enabled);
  // ViewUpdates ran only the update handler, so the copy count stays at 1.
  EXPECT_EQ(copies, 1);
}

TEST_F(TreeApp, CommandsReachTheSelectedDeviceOnlyWhileEnabled) {
  DeviceCommandLog commands;
  // The log records each command that actually reaches the device.
  form.Commands = &commands;
  TSelectedDeviceStatus status{true, 2, true, false, false, &box};
  form.StatusOf = [&](const std::string&) { return status; };
  EXPECT_FALSE(form.Command(TTreeAppAction::Reset)) << "the top node has no device";
  Select("Box1/Axis A");
  // With hasModuleService false, Start and SaveAs are refused; once it is set, the same commands
  // go through.
  EXPECT_FALSE(form.Command(TTreeAppAction::Start)) << "no module service";
  EXPECT_FALSE(form.Command(TTreeAppAction::SaveAs, "a.tvc")) << "no module service";
  status.hasModuleService = true;
  EXPECT_TRUE(form.Command(TTreeAppAction::Start));
  EXPECT_TRUE(form.Command(TTreeAppAction::Download, "fw.h86", true));
  // Open sends a load and Save sends a save, each with its file.
  EXPECT_TRUE(form.Command(TTreeAppAction::Open, "a.tvc"));
  EXPECT_TRUE(form.Command(TTreeAppAction::Save, "b.tvc"));
  status.isRunning = true;
  EXPECT_FALSE(form.Command(TTreeAppAction::Start)) << "already running";
  EXPECT_TRUE(form.Command(TTreeAppAction::Stop));
  status.canControl = false;
  // With canControl false, both Reset and About are refused, so the log ends with stop.
  EXPECT_FALSE(form.Command(TTreeAppAction::Reset));
  EXPECT_FALSE(form.Command(TTreeAppAction::About));
  EXPECT_EQ(commands.lines, (std::vector<std::string>{"start BOX1", "download BOX1 fw.h86 debug", "load BOX1 a.tvc",
                                                      "save BOX1 b.tvc", "stop BOX1"}));
}

TEST_F(TreeApp, TheDevicePictureFollowsWhetherTheDriveAcceptsControl) {
  TSelectedDeviceStatus status{true, 2, false, false, true, &box};
  form.StatusOf = [&](const std::string&) { return status; };
  Select("Box1/Axis A");
  // The picture is set on Box1's model item, and the refresh carries it into the tree node.
  form.UpdateDeviceImage();
  model.Refresh();
  EXPECT_EQ(box.ImageIndex(), TTreeAppForm::kImageNoControl);
  EXPECT_EQ(tree.Image(Node("Box1")), TTreeAppForm::kImageNoControl);
  status.canControl = true;
  form.UpdateDeviceImage();
  EXPECT_EQ(box.ImageIndex(), TTreeAppForm::kImageControllable);
  status.connected = false;
  status.canControl = false;
  form.UpdateDeviceImage();
  EXPECT_EQ(box.ImageIndex(), TTreeAppForm::kImageControllable) << "left alone while not connected";
}

TEST_F(TreeApp, LogoutKeepsTheTreeStillUntilTheDeviceIsGone) {
  TSelectedDeviceStatus status{true, 1, true, false, true, &box};
  form.StatusOf = [&](const std::string&) { return status; };
  std::function<void()> removed;
  std::string loggedOut;
  form.LogOutDevice = [&](const std::string& device, std::function<void()> onRemoved) {
    loggedOut = device;
    model.Root().RemoveChild(box);  // what the device manager does on the way
    removed = std::move(onRemoved);
  };
  Select("Box1/Axis A");
  // At deviceState 1 LogOut refuses; at 2 it passes the device name to LogOutDevice.
  EXPECT_FALSE(form.LogOut()) << "the device is still starting";
  status.deviceState = 2;
  ASSERT_TRUE(form.LogOut());
  EXPECT_EQ(loggedOut, "BOX1");
  EXPECT_EQ(form.LoggingOut(), "BOX1");
  // LogOutDevice already removed Box1, yet the refresh keeps its node because LogOut leaves an
  // update open until onRemoved runs.
  model.Refresh();
  EXPECT_NE(Node("Box1"), nullptr) << "the tree waits for the whole shutdown";
  // Running the callback closes that update and clears LoggingOut, so the next refresh drops the
  // node.
  removed();
  model.Refresh();
  EXPECT_EQ(Node("Box1"), nullptr);
  EXPECT_EQ(form.LoggingOut(), "");
  EXPECT_EQ(model.UpdateCount(), 0);
}

TEST(TreeAppLogout, AFailedOrOrphanedLogoutStillClosesTheModelsBracket) {
  TaskTestKit kit;
  TModelManager model{kit.scheduler};
  TModelItem& box = model.CreateItem();
  box.SetCaption("Box1");
  model.Root().AddChild(box);
  box.OnGetProperty = [](std::string_view name) { return name == "DeviceName" ? std::string("BOX1") : ""; };
  model.Refresh();
  TMemoryTreeControl tree;
  NotifierSpy notifier;
  PaneStub panel{"host"}, status{"statusbar"};
  std::function<void()> removed;
  {
    TTreeAppForm form{notifier, panel.Handle(), status.Handle(), [](bool) {}};
    form.StatusOf = [](const std::string&) { return TSelectedDeviceStatus{true, 2, true, false, true, nullptr}; };
    form.Bind(model, tree);
    tree.UserExpand(tree.TopNode());
    tree.Select(tree.Find("Box1"));
    form.SelectionChanged();
    form.LogOutDevice = [](const std::string&, std::function<void()>) {
      throw Exception("TDeviceManager.LogOut: device not ready");
    };
    // A LogOutDevice that throws leaves no update open and no device logging out.
    EXPECT_THROW(form.LogOut(), Exception);
    EXPECT_EQ(model.UpdateCount(), 0);
    EXPECT_EQ(form.LoggingOut(), "");
    form.LogOutDevice = [&](const std::string&, std::function<void()> onRemoved) { removed = std::move(onRemoved); };
    ASSERT_TRUE(form.LogOut());
    EXPECT_EQ(model.UpdateCount(), 1);
  }
  removed();  // the window closed before the device was gone
  EXPECT_EQ(model.UpdateCount(), 0);
}

TEST_F(TreeApp, RunScriptAsksOnceAndShiftRerunsTheLastScript) {
  std::vector<std::string> runs;
  std::optional<std::string> answer;
  int asked = 0;
  // Returning no value means the user cancelled.
  form.AskScriptFile = [&] {
    ++asked;
    return answer;
  };
  form.RunScriptFile = [&](const std::string& file, bool debug) { runs.push_back(file + (debug ? " debug" : "")); };
  // The first flag adds debug and the second is Shift, which reruns the last chosen file without
  // asking.
  form.RunScript(false, true);
  EXPECT_TRUE(runs.empty()) << "Shift before any script was chosen does nothing";
  EXPECT_EQ(asked, 0);
  form.RunScript(false, false);
  EXPECT_TRUE(runs.empty()) << "cancelled";
  answer = "/s/a.sct";
  form.RunScript(true, false);
  answer = std::nullopt;
  form.RunScript(false, true);
  form.RunScript(true, true);
  // Only the calls without Shift asked: the cancelled one and the one that chose /s/a.sct.
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(runs, (std::vector<std::string>{"/s/a.sct debug", "/s/a.sct", "/s/a.sct debug"}));
  EXPECT_EQ(form.ScriptFile(), "/s/a.sct");
}

TEST_F(TreeApp, ShowExpandsTheWholeTree) {
  Add(axisA, "Gains");
  model.Refresh();
  // ExpandAll gives even the grandchild Gains a node and leaves Axis A expanded.
  form.ExpandAll();
  ASSERT_NE(Node("Box1/Axis A/Gains"), nullptr);
  EXPECT_TRUE(tree.IsExpanded(Node("Box1/Axis A")));
}

TEST_F(TreeApp, KeysAndUnitItems) {
  EXPECT_TRUE(form.TopNodeSelected());
  EXPECT_FALSE(form.SelectedEditable());
  axisB.SetState(1, true);  // Editable
  Select("Box1/Axis B");
  EXPECT_FALSE(form.TopNodeSelected());
  EXPECT_TRUE(form.SelectedEditable());
  for (TTreeAppAction action : {TTreeAppAction::UnitSI, TTreeAppAction::UnitMetric, TTreeAppAction::UnitEnglish})
    EXPECT_EQ(TTreeAppForm::UnitActionOf(TTreeAppForm::UnitSystemOf(action)), action);
  EXPECT_EQ(TTreeAppForm::UnitSystemOf(TTreeAppAction::UnitMetric), 1);
  EXPECT_EQ(TTreeAppForm::UnitSystemOf(TTreeAppAction::Start), -1);
  EXPECT_EQ(TTreeAppForm::UnitActionOf(3), TTreeAppAction::UnitSI) << "Imperial has no item";
}

}  // namespace
