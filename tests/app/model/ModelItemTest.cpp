/*
 * Tests TModelItem through ModelFixture, whose model has a captioned root. Misused child, access
 * and state calls must raise a named error and change nothing. Removing an item releases its whole
 * subtree at once, but only the next Refresh frees it. A change sets flags on the item and its
 * parent and makes the model changing without raising UpdateCount. PassesAccessFilter weighs the
 * read mask, the level and visibility; LookupProperty climbs the parents; Data returns only its
 * stored type; and destroying an unreleased item logs an error instead of throwing.
 */
#include <gtest/gtest.h>

#include <functional>

#include "app/log/DebugManager.h"
#include "tests/app/model/ModelTestKit.h"

namespace {

using ModelItem = ModelFixture;

TEST_F(ModelItem, MisuseRaisesNamedErrorsAndChangesNothing) {
  // A second model on the same scheduler supplies an item that belongs elsewhere.
  TModelManager other(kit.scheduler);
  TModelItem& dev = Add(model.Root(), "Dev");
  TModelItem& child = Add(dev, "Child");
  TModelItem& gone = Add(dev, "Gone");
  TModelItem& loose = model.CreateItem();
  TModelItem& foreign = other.CreateItem();
  model.Refresh();
  dev.RemoveChild(gone);  // released, and still in memory until the next refresh
  struct Case {
    const char* what;
    std::function<void()> call;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"child with a parent", [&] { model.Root().AddChild(child); }, "TModelItem.InsertChild: Child has a parent"},
      {"released child", [&] { dev.AddChild(gone); }, "TModelItem.InsertChild: Child is released"},
      {"child of another model", [&] { dev.AddChild(foreign); }, "TModelItem.InsertChild: Child belongs to another model"},
      {"index past the end", [&] { dev.InsertChild(2, loose); }, "TModelItem.InsertChild: index out of bounds"},
      {"under itself", [&] { loose.AddChild(loose); }, "TModelItem.InsertChild: Child is the node or one of its parents"},
      {"never had children", [&] { child.GetChild(0); }, "TModelItem.GetChild: node has no children"},
      {"child index too big", [&] { dev.GetChild(1); }, "TModelItem.GetChild: index out of bounds"},
      {"delete past the end", [&] { dev.DeleteChild(1); }, "TModelItem.DeleteChild: index out of bounds"},
      {"remove a stranger", [&] { dev.RemoveChild(loose); }, "TModelItem.RemoveChild: node is no child"},
      {"release the root", [&] { model.Root().Release(); }, "TModelItem.Release: the root goes with its model"},
      {"access mask index 4", [&] { dev.SetAccessMask(4, 1); }, "TModelItem.SetAccessMask: index out of bounds"},
      {"set Released by hand", [&] { dev.SetState(3, true); }, "TModelItem.SetState: Released is set by releasing the node"},
      {"EndUpdate unpaired", [&] { model.EndUpdate(); }, "TModelManager.EndUpdate: no update to end"},
  };
  // Every case must fail before it touches anything. Dev keeps its single child, Child, because
  // Gone was already removed; loose stays unparented; and no update bracket is left open.
  for (const Case& c : cases) {
    EXPECT_EQ(RaisedText(c.call), c.error) << c.what;
    EXPECT_EQ(dev.ChildCount(), 1) << c.what;
    EXPECT_EQ(loose.Parent(), nullptr) << c.what;
    EXPECT_EQ(model.UpdateCount(), 0) << c.what << ": a failed call leaves no bracket open";
  }
  // loose and foreign never joined a tree, so they are released here by hand.
  loose.Release();
  foreign.Release();
}

TEST_F(ModelItem, RemovedSubtreeIsFreedByTheNextRefreshOnly) {
  const size_t before = model.ItemCount();
  TModelItem& dev = Add(model.Root(), "Dev");
  TModelItem& section = Add(dev, "Section");
  Add(section, "Leaf");
  model.Refresh();
  EXPECT_EQ(model.ItemCount(), before + 3);
  // Removing dev releases it and the two items below it in one call, yet ItemCount stays at before
  // + 3.
  model.Root().RemoveChild(dev);
  EXPECT_TRUE(dev.Released());
  EXPECT_TRUE(section.Released()) << "the items below a removed one go with it";
  EXPECT_EQ(section.Caption(), "Section") << "still in memory until the refresh";
  EXPECT_EQ(model.ItemCount(), before + 3);
  // Only the refresh frees the three released items, which brings the count back to the baseline.
  model.Refresh();
  EXPECT_EQ(model.ItemCount(), before);
}

TEST_F(ModelItem, ChangesOpenBracketsAndMarkWhatChanged) {
  TModelItem& dev = Add(model.Root(), "Dev");
  TModelItem& item = Add(dev, "Item");
  model.Refresh();
  EXPECT_EQ(dev.Changes(), 0);
  EXPECT_FALSE(model.Changing());
  // A change outside BeginUpdate makes the model changing but leaves UpdateCount at zero, so no
  // EndUpdate is owed.
  item.SetCaption("Renamed");
  EXPECT_TRUE(model.Changing());
  EXPECT_EQ(model.UpdateCount(), 0);
  EXPECT_EQ(item.Changes(), TModelItem::kCaptionChanged);
  EXPECT_TRUE(dev.Touched()) << "the parents of a changed item are looked at by the refresh";
  model.BeginUpdate();
  // Hiding twice still sets kHidden once. The flag is ORed onto the caption flag, and the parent
  // gains kChildrenChanged.
  item.Hide();
  item.Hide();
  model.EndUpdate();
  EXPECT_EQ(item.Changes(), TModelItem::kCaptionChanged | TModelItem::kHidden);
  EXPECT_EQ(dev.Changes(), TModelItem::kChildrenChanged);
  // The refresh clears the change flags and the parent's Touched mark.
  model.Refresh();
  EXPECT_EQ(item.Changes(), 0);
  EXPECT_FALSE(dev.Touched());
}

TEST_F(ModelItem, AccessFilterHonoursDeveloperLevel) {
  struct Case {
    uint8_t readMask;
    uint8_t level;
    bool visible;
    bool shown;
  };
  const Case cases[] = {
      {0x7B, 4, true, true},       // an ordinary item
      {0x40, 4, true, false},      // developer-readable only, ordinary device
      {0x40, 0x40, true, true},    // the same on a developer-level device
      {0x1B, 4, true, true},       // a directory users may read
      {0x04, 0x40, true, false},   // a right outside the shown set
      {0x7B, 4, false, false},     // hidden
  };
  TModelItem& item = model.CreateItem();
  // One item serves every row. Each row sets the mask, level and visibility anew, so nothing
  // carries over from the previous row.
  for (const Case& c : cases) {
    // Mask index 0 holds the read mask. The misuse test shows that SetAccessMask raises for index
    // 4.
    item.SetAccessMask(0, c.readMask);
    item.SetLevel(c.level);
    item.SetVisible(c.visible);
    EXPECT_EQ(item.PassesAccessFilter(), c.shown) << std::hex << int(c.readMask) << " level " << int(c.level);
  }
  // TestAccess with index 7 answers false rather than raising.
  EXPECT_FALSE(item.TestAccess(7, 0xFF));
  item.Release();
}

// Dir has no handler, so a lookup asks service and then dev. An empty answer counts as none, which
// lets DeviceName pass service, and a name that nobody knows ends as an empty string.
TEST_F(ModelItem, LookupPropertyAsksUpTheTreeUntilSomeoneAnswers) {
  TModelItem& dev = Add(model.Root(), "Dev");
  TModelItem& service = Add(dev, "Params");
  TModelItem& dir = Add(service, "Dir");
  dev.OnGetProperty = [](std::string_view name) { return std::string(name == "DeviceName" ? "Drive1" : ""); };
  service.OnGetProperty = [](std::string_view name) { return std::string(name == "UserName" ? "SERVICE" : ""); };
  EXPECT_EQ(dir.LookupProperty("DeviceName"), "Drive1");
  EXPECT_EQ(dir.LookupProperty("UserName"), "SERVICE");
  EXPECT_EQ(dir.LookupProperty("Other"), "");
}

TEST_F(ModelItem, DataComesBackOnlyAsTheTypeItWasStoredAs) {
  int number = 5;
  std::string text = "device";
  TModelItem& item = model.CreateItem(&text);
  // As<T> gives the pointer only when T is the stored type. Asking for int on a string gives null,
  // and the root, which holds no data, tests false.
  EXPECT_EQ(item.Data().As<std::string>(), &text);
  EXPECT_EQ(item.Data().As<int>(), nullptr);
  EXPECT_FALSE(model.Root().Data());
  EXPECT_EQ(TModelData(&number).As<int>(), &number);
  item.Release();
}

// An item that is not the model's to free: a destructor must not throw, so
// freeing it unreleased is a logged error (and an assertion in debug builds).
struct LooseItem : TModelItem {
  using TModelItem::TModelItem;
  ~LooseItem() override = default;
};

TEST_F(ModelItem, FreeingAnUnreleasedItemIsReportedNotThrown) {
  TDebugManager debug;
  struct Lines : IDebugSink {
    void AppendLine(std::string_view line) override { lines.emplace_back(line); }
    void Clear() override {}
    std::vector<std::string> lines;
  } sink;
  debug.SetOutputMemo(&sink);
  // The manager is installed so the error line reaches sink. It is removed at the end because sink
  // dies with the test.
  SetProgramDebugManager(&debug);
  // The item is built directly on the stack rather than by CreateItem, so it is destroyed
  // unreleased. Debug builds die on the assertion; release builds run on and log the error that is
  // checked below.
  EXPECT_DEBUG_DEATH({ LooseItem item(model); }, "Node isn't released");
#ifdef NDEBUG
  ASSERT_EQ(sink.lines.size(), 1u);
  EXPECT_NE(sink.lines[0].find("***ERROR: TModelItem.Destroy: Node isn't released"), std::string::npos);
#endif
  SetProgramDebugManager(nullptr);
}

}  // namespace
