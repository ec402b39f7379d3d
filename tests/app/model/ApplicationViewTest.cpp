/*
 * Covers the lifecycle of application views. A factory hands out views and takes released ones
 * back into a pool. To show an item, its stored data is taken out of the entry into the view, and
 * the view is attached, lending its panel and status bar to the host panes. To put it away, the
 * view is detached and the data that Release returns is stored back in the entry's slot. An item
 * with a factory gets one slot; the root, without one, gets none.
 */
#include <gtest/gtest.h>

#include "app/model/ApplicationView.h"
#include "tests/app/model/ModelTestKit.h"

namespace {

// factory is a unique_ptr so a test can destroy it while a view is still lent.
class Views : public ModelFixture {
 protected:
  Views() {
    item.SetViewFactory(factory.get());
    model.Root().AddChild(item);
    model.Refresh();
    EXPECT_TRUE(tree.UserExpand(tree.TopNode()));
    entry = binding->FindEntry(item);
  }

  // What the module tree window does to show and to put away an item's view.
  StubView& Show(TEntryItem& e) {
    // TakeViewData empties the entry's slot, so the slot stays null while the view holds the data.
    auto& view = static_cast<StubView&>(e.ModelItem().ViewFactory()->GetView());
    view.SetData(e.TakeViewData(e.ViewIndex()));
    view.Attach(e, hostPanel.Handle(), hostStatus.Handle());
    return view;
  }
  void PutAway(TApplicationView& view, TEntryItem& e) {
    // Release hands back the view's data, which goes into the same slot it came from.
    view.Detach();
    e.StoreViewData(e.ViewIndex(), view.Release());
  }

  std::vector<std::string> log;
  std::unique_ptr<StubFactory> factory = std::make_unique<StubFactory>(log);
  TModelItem& item = model.CreateItem();
  std::unique_ptr<TEntryManager> binding = Bind(tree);
  TEntryItem* entry = nullptr;
  PaneStub hostPanel{"host"};
  PaneStub hostStatus{"statusbar"};
};

TEST_F(Views, FactoryPoolsReleasedViews) {
  TApplicationView& first = factory->GetView();
  TApplicationView& second = factory->GetView();
  EXPECT_NE(&first, &second);
  EXPECT_EQ(log, (std::vector<std::string>{"1:created", "2:created"}));
  first.Release();
  EXPECT_EQ(&factory->GetView(), &first) << "a released view is given out again";
  EXPECT_EQ(factory->ViewCount(), 2u);
  // The first Release pools second; the repeated call raises, and only second stays in the pool.
  EXPECT_EQ(RaisedText([&] { second.Release(); second.Release(); }), "TApplicationView.Release: view is not in use");
  EXPECT_EQ(factory->PoolCount(), 1u);
}

TEST_F(Views, AttachedViewLendsItsControlsAndTheItemKeepsItsState) {
  ASSERT_EQ(entry->ViewSlotCount(), 1);
  EXPECT_EQ(binding->RootEntry()->ViewSlotCount(), 0) << "an item without a factory has no view slot";
  StubView& view = Show(*entry);
  EXPECT_EQ(log, (std::vector<std::string>{"1:created", "1:data", "1:attached", "1:data"}));
  EXPECT_EQ(PaneName(view.panel.parent), "host");
  EXPECT_EQ(PaneName(view.status.parent), "statusbar");
  EXPECT_TRUE(view.panel.visible && view.status.visible);
  EXPECT_EQ(view.ModelItem(), &item);
  PaneStub elsewhere{"elsewhere"};
  view.Attach(*entry, elsewhere.Handle(), elsewhere.Handle());
  EXPECT_EQ(PaneName(view.panel.parent), "host") << "attaching an attached view does nothing";

  log.clear();
  PutAway(view, *entry);
  EXPECT_EQ(log, (std::vector<std::string>{"1:detached", "1:released"}));
  EXPECT_EQ(PaneName(view.panel.parent), "-") << "out of the host";
  EXPECT_FALSE(view.panel.visible || view.status.visible);
  EXPECT_EQ(view.Entry(), nullptr);
  ASSERT_NE(entry->ViewData(0), nullptr);

  TApplicationView& again = Show(*entry);
  // Each show raises the stored count, so showing the same data a second time reads 2.
  EXPECT_EQ(static_cast<ShownCount*>(again.Data())->shown, 2) << "the item's state came back";
  EXPECT_EQ(entry->ViewData(0), nullptr) << "while the view holds it";
  PutAway(again, *entry);
  EXPECT_EQ(RaisedText([&] { entry->TakeViewData(1); }), "TEntryItem.TakeViewData: view index out of bounds");
}

TEST_F(Views, ControlsAreSetOnceAndReleasingAnAttachedViewDetachesIt) {
  StubView& view = Show(*entry);
  PaneStub form{"other"};
  ViewControlStub extra(form);
  EXPECT_EQ(RaisedText([&] { view.SetPanel(extra); }), "panel redefinition not allowed");
  EXPECT_EQ(RaisedText([&] { view.SetStatusBar(extra); }), "Status bar redefinition not allowed");
  log.clear();
  // Release on an attached view detaches it first, as the log order shows, and still hands back
  // the data.
  auto data = view.Release();
  EXPECT_EQ(log, (std::vector<std::string>{"1:detached", "1:released"}));
  EXPECT_FALSE(view.Attached());
  EXPECT_EQ(PaneName(view.panel.parent), "-");
  ASSERT_NE(data, nullptr);
}

TEST_F(Views, FactoryFreesItsViewsAndTakesBackOneStillLent) {
  StubView& lent = Show(*entry);
  TApplicationView& idle = factory->GetView();
  idle.Release();
  log.clear();
  StubView* lentView = &lent;
  const ViewControlStub* lentPanel = &lentView->panel;
  bool panelLeftHost = false;
  // This handler replaces the stub's logging for the lent view, so its events appear as bare
  // numbers, while the pooled view still logs "2:destroyed". At veDestroyed it checks that the
  // panel has already left the host.
  lentView->OnNotify = [&](TViewEvent event) {
    if (event == veDestroyed) panelLeftHost = PaneName(lentPanel->parent) == "-";
    log.push_back(std::to_string(event));
  };
  factory.reset();
  EXPECT_EQ(log, (std::vector<std::string>{"2", "5", "2:destroyed"}));
  EXPECT_TRUE(panelLeftHost) << "a lent view is detached before it goes";
}

}  // namespace
