// The module tree window's logic on an in-memory tree: which view shows for
// the selected item, the state each item keeps, and which actions the
// selected device's status enables.
#include <gtest/gtest.h>

#include "app/TreeAppForm.h"
#include "tests/app/ModelTestKit.h"

namespace {

class TreeApp : public ModelFixture {
 protected:
  // Refreshes before binding, then expands the top node and Box1, because child nodes are made on
  // expansion and Select finds nodes through Node().
  TreeApp() {
    axisA.SetViewFactory(&factory);
    axisB.SetViewFactory(&factory);
    // Only Box1 answers DeviceName, with BOX1; any other name gets an empty string.
    box.OnGetProperty = [](std::string_view name) { return name == "DeviceName" ? std::string("BOX1") : ""; };
    model.Refresh();
    form.Bind(model, tree);
    tree.UserExpand(tree.TopNode());
    tree.UserExpand(Node("Box1"));
  }
  // Calling SelectionChanged right away lets the view switch finish before the next assertion.
  void Select(std::string_view path) {
    tree.Select(Node(path));
    form.SelectionChanged();  // the window reports it 250 ms later
  }
  // Needs a shown view: reads the counter in the current view's data, which rises each time that
  // item's state is shown.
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
  // Declared last because members start in declaration order and the form uses the panes and the
  // flag above.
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
  EXPECT_EQ(log, (std::vector<std::string>{"1:created", "1:data", "1:attached", "1:data"}));

  Select("Box1/Plain");
  EXPECT_EQ(form.CurrentView(), nullptr);
  EXPECT_FALSE(panelVisible) << "an item without views hides the pane";
  // A's view went back to the pool when Plain was selected.
  EXPECT_EQ(factory.PoolCount(), 1u);

  Select("Box1/Axis B");
  EXPECT_EQ(form.CurrentView(), first) << "one pooled view serves both items";
  EXPECT_EQ(Shown(), 1) << "with B's own state";
  // A's own count goes from 1 to 2, while B's separate state started at 1.
  Select("Box1/Axis A");
  EXPECT_EQ(Shown(), 2) << "A's state came back";
  EXPECT_EQ(factory.ViewCount(), 1u);

  form.ShowView(5);
  EXPECT_FALSE(panelVisible) << "no such view slot";
  EXPECT_EQ(form.CurrentView(), nullptr);
  // Slot 0 shows A again, and its count goes from 2 to 3.
  form.ShowView(0);
  EXPECT_EQ(Shown(), 3);
}

TEST_F(TreeApp, RemovingTheShownItemPutsItsViewAway) {
  Select("Box1/Axis A");
  // The removal reaches the tree at Refresh, which moves the selection to Box1.
  model.BeginUpdate();
  box.RemoveChild(axisA);
  model.EndUpdate();
  model.Refresh();
  EXPECT_EQ(SelectedPath(), "Box1");
  EXPECT_EQ(form.CurrentView(), nullptr) << "the view went with the selection";
  EXPECT_EQ(factory.PoolCount(), 1u);
  EXPECT_EQ(form.CurrentEntry(), form.Binding()->SelectedEntry());
}

TEST_F(TreeApp, ActionsFollowTheSelectedDevicesStatus) {
  TSelectedDeviceStatus status;
  std::string asked, selectedDevice = "-";
  // status is captured by reference, so each loop pass changes what Enabled sees without selecting
  // again.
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
  // The status fields are given by position: a false first field turns all four actions off, and a
  // true fourth field turns off only Start.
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
    EXPECT_EQ(form.Enabled(TTreeAppAction::Download), c.stop);
    EXPECT_TRUE(form.Enabled(TTreeAppAction::RunScript));
  }
  EXPECT_EQ(asked, "BOX1");
}

TEST_F(TreeApp, TheShownViewTakesActionsFirst) {
  EXPECT_FALSE(form.ViewExecutes(atCopy)) << "no view";
  Select("Box1/Axis A");
  int copies = 0;
  // The view handles only atCopy and counts each run; its update handler disables any action it
  // gets.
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
  // ViewUpdates copies the action's Enabled back into the flag.
  EXPECT_TRUE(form.ViewUpdates(atCopy, enabled));
  EXPECT_FALSE(enabled);
  EXPECT_EQ(copies, 1);
}

}  // namespace
