/*
 * Checks TEntryManager, which binds the model to a tree control through one entry per shown item.
 * Child nodes are made only when a node is expanded. A Refresh after a batch of model changes
 * rebuilds only the child lists that changed, restores expansion, and moves the selection to the
 * deepest surviving node of its path. Expanding and selection reports wait while the model is
 * changing. Paths and items can be selected from code, and several trees can follow one model.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "tests/app/model/ModelTestKit.h"

namespace {

// Project
//   Dev
//     Params: DirA (Sub1), DirB
//     Vars: SecA, SecB
class Binding : public ModelFixture {
 protected:
  // The third Add argument is the image index, checked later as 35 for Vars.
  Binding()
      : dev(Add(model.Root(), "Dev", 87)),
        params(Add(dev, "Params")),
        dirA(Add(params, "DirA")),
        sub1(Add(dirA, "Sub1")),
        dirB(Add(params, "DirB")),
        vars(Add(dev, "Vars", 35)),
        secA(Add(vars, "SecA")),
        secB(Add(vars, "SecB")) {
    model.Refresh();
    binding = Bind(tree);
  }

  // Expands the nodes of a path from the top node, as the user would.
  void Open(std::string_view path) {
    // An ASSERT here returns from Open only, so the calling test goes on. For "Dev/Vars", Open
    // expands the top, then Dev, then Dev/Vars.
    ASSERT_TRUE(tree.UserExpand(tree.TopNode()));
    std::string sofar;
    while (!path.empty()) {
      const size_t slash = path.find('/');
      sofar += (sofar.empty() ? "" : "/") + std::string(path.substr(0, slash));
      path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
      ASSERT_NE(Node(sofar), nullptr) << sofar;
      ASSERT_TRUE(tree.UserExpand(Node(sofar))) << sofar;
    }
  }

  TModelItem& dev;
  TModelItem& params;
  TModelItem& dirA;
  TModelItem& sub1;
  TModelItem& dirB;
  TModelItem& vars;
  TModelItem& secA;
  TModelItem& secB;
  std::unique_ptr<TEntryManager> binding;
};

TEST_F(Binding, NodesAreMadeOnlyForExpandedNodes) {
  const TTreeNode top = tree.TopNode();
  EXPECT_EQ(tree.NodeCount(), 1u);
  EXPECT_EQ(tree.Text(top), "Project");
  EXPECT_EQ(tree.Image(top), 13);
  EXPECT_TRUE(tree.HasButton(top));
  EXPECT_EQ(tree.Data(top), binding->RootEntry());
  // Expanding the top and Dev makes the Dev, Params and Vars nodes, which with the top gives four
  // nodes and four entries.
  Open("Dev");
  EXPECT_EQ(tree.ChildTexts(Node("Dev")), (std::vector<std::string>{"Params", "Vars"}));
  EXPECT_EQ(tree.NodeCount(), 4u) << "Params and Vars stay unfilled while collapsed";
  EXPECT_TRUE(tree.HasButton(Node("Dev/Vars")));
  EXPECT_EQ(tree.Image(Node("Dev/Vars")), 35);
  EXPECT_EQ(binding->EntryCount(), 4u);
  EXPECT_TRUE(binding->FindEntry(dev)->Expanded());
}

TEST_F(Binding, AccessFilterAndVisibilityDecideWhichChildrenAreShown) {
  struct Case {
    const char* caption;
    uint8_t readMask;
    uint8_t level;
    bool visible;
  };
  // DevOnly and DevOnDevDevice differ only in level, and that decides whether the 0x40 read mask
  // lets them show; Hidden is the only case with visible false.
  const Case cases[] = {
      {"User", 0x1B, 4, true},
      {"DevOnly", 0x40, 4, true},
      {"DevOnDevDevice", 0x40, 0x40, true},
      {"Hidden", 0x7B, 4, false},
  };
  TModelItem& holder = Add(dev, "Holder");
  for (const Case& c : cases) {
    TModelItem& item = model.CreateItem();
    item.SetCaption(c.caption);
    item.SetAccessMask(0, c.readMask);
    item.SetLevel(c.level);
    item.SetVisible(c.visible);
    holder.AddChild(item);
  }
  model.Refresh();
  Open("Dev/Holder");
  EXPECT_EQ(tree.ChildTexts(Node("Dev/Holder")), (std::vector<std::string>{"User", "DevOnDevDevice"}));
}

TEST_F(Binding, HiddenItemsLoseTheirNodesButTheParentKeepsItsButton) {
  Open("Dev/Vars");
  model.BeginUpdate();
  // Each hide or show is a BeginUpdate/EndUpdate batch that reaches the tree only at Refresh.
  secA.Hide();
  model.EndUpdate();
  model.Refresh();
  EXPECT_EQ(tree.ChildTexts(Node("Dev/Vars")), (std::vector<std::string>{"SecB"}));
  model.BeginUpdate();
  secB.Hide();
  model.EndUpdate();
  model.Refresh();
  EXPECT_EQ(tree.ChildCount(Node("Dev/Vars")), 0);
  EXPECT_TRUE(tree.HasButton(Node("Dev/Vars"))) << "the button says there are children, shown or not";
  model.BeginUpdate();
  secA.SetVisible(true);
  model.EndUpdate();
  model.Refresh();
  EXPECT_EQ(tree.ChildTexts(Node("Dev/Vars")), (std::vector<std::string>{"SecA"}));
}

TEST_F(Binding, RefreshRebuildsOnlyNodesWhoseChildrenChangedAndKeepsExpansion) {
  Open("Dev/Params/DirA");
  Open("Dev/Vars");
  // Serial identifies a node object; an unchanged serial after Refresh means the node was kept,
  // not rebuilt.
  std::map<std::string, uint64_t> serial;
  for (const char* path : {"Dev", "Dev/Params", "Dev/Params/DirA", "Dev/Params/DirA/Sub1", "Dev/Vars", "Dev/Vars/SecA"})
    serial[path] = tree.Serial(Node(path));
  {
    TModelUpdate batch(model);
    secA.SetCaption("Section A");
    secA.SetImageIndex(27);
    Add(params, "DirC");
  }
  // SecA's caption and image change in place. Adding DirC rebuilds Params' child nodes but neither
  // Params nor Dev, and DirA is expanded again so that Sub1 has a node.
  model.Refresh();
  EXPECT_EQ(tree.Serial(Node("Dev/Vars/Section A")), serial["Dev/Vars/SecA"]) << "a caption changes in place";
  EXPECT_EQ(tree.Image(Node("Dev/Vars/Section A")), 27);
  EXPECT_EQ(tree.Serial(Node("Dev/Params")), serial["Dev/Params"]);
  EXPECT_EQ(tree.ChildTexts(Node("Dev/Params")), (std::vector<std::string>{"DirA", "DirB", "DirC"}));
  EXPECT_NE(tree.Serial(Node("Dev/Params/DirA")), serial["Dev/Params/DirA"]) << "children of Params rebuilt";
  EXPECT_TRUE(tree.IsExpanded(Node("Dev/Params/DirA"))) << "and what was expanded is again";
  EXPECT_NE(Node("Dev/Params/DirA/Sub1"), nullptr);
  EXPECT_EQ(tree.Serial(Node("Dev")), serial["Dev"]);
}

TEST_F(Binding, SelectionReturnsToTheDeepestNodeOfItsPathThatStillExists) {
  struct Case {
    const char* what;
    const char* from;
    std::function<void()> change;
    std::string selected;
  };
  const std::vector<Case> cases = {
      {"sibling added", "Dev/Params/DirA/Sub1", [&] { Add(params, "DirC"); }, "Dev/Params/DirA/Sub1"},
      {"unrelated caption", "Dev/Params/DirA/Sub1", [&] { secB.SetCaption("B"); }, "Dev/Params/DirA/Sub1"},
      {"selection hidden", "Dev/Params/DirA/Sub1", [&] { sub1.Hide(); }, "Dev/Params/DirA"},
      {"selection removed", "Dev/Params/DirA", [&] { params.RemoveChild(dirA); }, "Dev/Params"},
  };
  Open("Dev/Params/DirA");
  const size_t entries = binding->EntryCount();
  // The cases run in order on one model, so each change stays for the next. The last case starts
  // from DirA because Sub1 is hidden by then; changes counts the selection reports.
  for (const Case& c : cases) {
    ASSERT_NE(Node(c.from), nullptr) << c.what;
    tree.UserSelect(Node(c.from));
    changes = 0;
    {
      TModelUpdate batch(model);
      c.change();
    }
    model.Refresh();
    EXPECT_EQ(SelectedPath(), c.selected) << c.what;
    EXPECT_GE(changes, 1) << c.what << ": the refresh reports the selection";
  }
  EXPECT_EQ(binding->EntryCount(), entries - 2 + 1) << "DirA and Sub1 lost their entries, DirC got one";
  // Params keeps DirB and the added DirC.
  EXPECT_EQ(binding->FindEntry(params)->ModelItem().ChildCount(), 2);
}

TEST_F(Binding, ExpandingWaitsForTheRefreshWhileTheModelChanges) {
  model.Refresh();
  Open("Dev");
  // While a batch is open, a node that would need new child nodes does not expand.
  model.BeginUpdate();
  EXPECT_FALSE(tree.UserExpand(Node("Dev/Vars"))) << "no nodes from a half-done batch";
  EXPECT_FALSE(binding->FindEntry(vars)->Expanded());
  ASSERT_TRUE(tree.UserCollapse(Node("Dev")));
  EXPECT_TRUE(tree.UserExpand(Node("Dev"))) << "a node that has its child nodes opens";
  model.EndUpdate();
  EXPECT_FALSE(tree.UserExpand(Node("Dev/Vars"))) << "still changing until the refresh";
  model.Refresh();
  EXPECT_TRUE(tree.UserExpand(Node("Dev/Vars")));
  EXPECT_EQ(tree.ChildTexts(Node("Dev/Vars")), (std::vector<std::string>{"SecA", "SecB"}));
  EXPECT_FALSE(tree.UserCollapse(tree.TopNode())) << "the top node stays open";
  EXPECT_TRUE(tree.UserCollapse(Node("Dev/Vars")));
  EXPECT_FALSE(binding->FindEntry(vars)->Expanded());
}

TEST_F(Binding, SelectionChangesAreReportedByTheRefreshDuringABatch) {
  Open("Dev");
  changes = 0;
  tree.UserSelect(Node("Dev/Vars"));
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(binding->SelectedEntry(), binding->FindEntry(vars));
  secA.SetCaption("A");  // the model is changing until the refresh
  // A selection made while the model is changing is not reported until the Refresh, which reports
  // it once.
  tree.UserSelect(Node("Dev/Params"));
  EXPECT_EQ(changes, 1);
  model.Refresh();
  EXPECT_EQ(changes, 2);
}

TEST_F(Binding, EditsAreRefusedOrAnsweredAndTheNodeShowsTheCaptionAgain) {
  Open("Dev");
  EXPECT_FALSE(tree.UserEdit(Node("Dev/Vars"), "typed"));
  EXPECT_TRUE(notifier.messages.empty());
  // Vars refuses edits until its state 1 is set; an accepted edit sends a notice but leaves the
  // caption as it was.
  vars.SetState(1, true);
  EXPECT_TRUE(tree.UserEdit(Node("Dev/Vars"), "typed"));
  EXPECT_EQ(notifier.messages, (std::vector<std::string>{"end of editing"}));
  EXPECT_EQ(vars.Caption(), "Vars");
  EXPECT_NE(Node("Dev/Vars"), nullptr) << "the node shows the model's caption, not the typed text";
}

TEST_F(Binding, SelectPathWalksFromTheTopOrFromTheSelection) {
  struct Case {
    const char* from;
    const char* path;
    std::string selected;  // or the error text
  };
  // Each case first selects from, then applies path. ".." goes up from the selection and a plain
  // name goes down. A path past a leaf stops at the deepest node found, an unknown segment leaves
  // an empty selected path, and another tree name raises.
  const Case cases[] = {
      {nullptr, "Project://Dev/Vars", "Dev/Vars"},
      {"Dev/Vars", "Project://Nope/Vars", ""},
      {"Dev/Vars", "Project://Dev/Params/DirA/Sub1", "Dev/Params/DirA/Sub1"},
      {"Dev/Vars", "../Params/DirB", "Dev/Params/DirB"},
      {"Dev/Vars", "SecB", "Dev/Vars/SecB"},
      {"Dev/Vars", "SecB/Deeper", "Dev/Vars/SecB"},
      {"Dev/Vars", "Other://Dev", "internal error: tree name error"},
  };
  for (const Case& c : cases) {
    if (c.from != nullptr) binding->SelectPath(std::string("Project://") + c.from);
    const std::string error = RaisedText([&] { binding->SelectPath(c.path); });
    EXPECT_EQ(error.empty() ? SelectedPath() : error, c.selected) << c.path;
  }
  binding->SelectPath("Project://Dev/Params/DirA/Sub1");
  for (const char* path : {"Dev", "Dev/Params", "Dev/Params/DirA"})
    EXPECT_TRUE(tree.IsExpanded(Node(path))) << path << " opened on the way";
  EXPECT_FALSE(tree.IsExpanded(Node("Dev/Params/DirA/Sub1"))) << "the node reached stays as it was";
}

// By the item, not its caption: a caption with a slash is no path.
TEST_F(Binding, SelectItemOpensTheWayToAnItemOrKeepsTheSelection) {
  {
    TModelUpdate batch(model);
    secB.SetCaption("Speed/Pos");
  }
  model.Refresh();
  binding->SelectPath("Project://Dev/Params");
  EXPECT_TRUE(binding->SelectItem(secB));
  EXPECT_EQ(binding->SelectedEntry(), binding->FindEntry(secB));
  EXPECT_TRUE(tree.IsExpanded(Node("Dev/Vars")));
  EXPECT_FALSE(tree.IsExpanded(Node("Dev/Params")));

  {
    TModelUpdate batch(model);
    secA.Hide();
  }
  model.Refresh();
  TModelItem& loose = model.CreateItem();
  // loose is created but never added under any item; it is released at the end.
  for (TModelItem* item : {&secA, &loose}) {
    EXPECT_FALSE(binding->SelectItem(*item)) << item->Caption();
    EXPECT_EQ(binding->SelectedEntry(), binding->FindEntry(secB));
  }
  loose.Release();
}

TEST_F(Binding, EveryBoundTreeFollowsTheModel) {
  TMemoryTreeControl second;
  // A second binding, made directly on the same model and notifier.
  auto other = std::make_unique<TEntryManager>(model, second, notifier);
  model.Refresh();
  Open("Dev");
  ASSERT_TRUE(second.UserExpand(second.TopNode()));
  ASSERT_TRUE(second.UserExpand(second.Find("Dev")));
  {
    TModelUpdate batch(model);
    dev.SetCaption("Drive");
    dev.RemoveChild(params);
  }
  model.Refresh();
  EXPECT_EQ(tree.ChildTexts(Node("Drive")), (std::vector<std::string>{"Vars"}));
  EXPECT_EQ(second.ChildTexts(second.Find("Drive")), (std::vector<std::string>{"Vars"}));
  // Destroying the binding removes its nodes from its tree and its entry from the model's
  // bindings, leaving only the fixture's.
  other.reset();
  EXPECT_EQ(second.NodeCount(), 0u) << "an unbound tree keeps no node of freed entries";
  EXPECT_EQ(model.Bindings().size(), 1u);
}

}  // namespace
