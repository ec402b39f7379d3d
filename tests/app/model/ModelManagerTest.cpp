/*
 * Tests the model's deferred refresh, which the model's own task runs on the test scheduler. A
 * batch of changes between BeginUpdate and the outermost EndUpdate costs one refresh two turns
 * later, and another task's change in between joins that refresh. A refresh that throws is
 * reported as unhandled and leaves the model unlocked. Changing an item during a refresh raises. A
 * model destroyed before its binding empties the tree and unbinds.
 */
#include <gtest/gtest.h>

#include "runtime/Exception.h"
#include "tests/app/model/ModelTestKit.h"

namespace {

using DeferredRefresh = ModelFixture;

TEST_F(DeferredRefresh, OneBatchCostsOneRefreshTwoTurnsAfterTheOutermostEndUpdate) {
  TModelItem& dev = Add(model.Root(), "Dev");
  auto binding = Bind(tree);
  // Lets the refresh owed to the Add and the binding settle, so the count below starts from a
  // quiet model.
  ASSERT_TRUE(kit.RunUntil([&] { return kit.scheduler.ReadyCount() == 0; }));
  // Expanding the top node gives its children tree nodes, so their captions can be compared below.
  ASSERT_TRUE(tree.UserExpand(tree.TopNode()));
  changes = 0;

  model.BeginUpdate();
  for (int i = 0; i < 10; ++i) dev.SetCaption("Dev " + std::to_string(i));
  kit.Steps(3);
  EXPECT_EQ(changes, 0) << "no refresh while the outer bracket is open";
  model.EndUpdate();
  kit.Steps(1);
  EXPECT_EQ(changes, 0) << "the first turn only arms the refresh";
  // Another task's change between the two turns comes with the same refresh.
  kit.Spawn([&](TMxTask& t) {
    Add(model.Root(), "Late");
    t.Terminate();
  }, 0);
  kit.Steps(1);
  kit.Steps(1);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(tree.ChildTexts(tree.TopNode()), (std::vector<std::string>{"Dev 9", "Late"}));
  kit.RunUntil([&] { return kit.scheduler.ReadyCount() == 0; });
  EXPECT_EQ(changes, 1) << "a batch refreshes once";
  EXPECT_EQ(model.Task().State(), tsWaiting) << "and the task parks again";
}

TEST_F(DeferredRefresh, AFailingRefreshIsReportedAndTheModelStaysUsable) {
  auto binding = Bind(tree);
  binding->OnChange = [&](TEntryManager&) {
    ++changes;
    if (changes == 1) throw Exception("window failed");
  };
  Add(model.Root(), "Dev");
  ASSERT_TRUE(kit.RunUntil([&] { return changes == 1; }));
  // The exception reaches the kit as unhandled instead of ending the refresh task.
  EXPECT_EQ(kit.Unhandled(), (std::vector<std::string>{"window failed"}));
  EXPECT_FALSE(model.Refreshing());
  Add(model.Root(), "Dev2");  // would raise if the failed refresh had left the model locked
  EXPECT_TRUE(kit.RunUntil([&] { return changes == 2; })) << "the refresh task survived";
}

TEST_F(DeferredRefresh, ChangingAnItemInsideARefreshIsAnError) {
  TModelItem& dev = Add(model.Root(), "Dev");
  auto binding = Bind(tree);
  std::string error;
  // Any change made from inside OnChange raises, and the caption stays as it was.
  binding->OnChange = [&](TEntryManager&) { error = RaisedText([&] { dev.SetCaption("x"); }); };
  model.Refresh();
  EXPECT_EQ(error, "TModelManager.BeginUpdate: internal error");
  EXPECT_EQ(dev.Caption(), "Dev");
}

TEST_F(DeferredRefresh, AModelThatGoesFirstEmptiesAndUnbindsItsTrees) {
  auto doomed = std::make_unique<TModelManager>(kit.scheduler);
  TModelItem& dev = doomed->CreateItem();
  doomed->Root().AddChild(dev);
  doomed->Refresh();
  TEntryManager binding(*doomed, tree, notifier);
  tree.UserExpand(tree.TopNode());
  ASSERT_EQ(tree.NodeCount(), 2u);
  doomed.reset();
  EXPECT_EQ(binding.Model(), nullptr);
  EXPECT_EQ(tree.NodeCount(), 0u);
  // Once the binding is unbound, Refresh and SelectPath must return without effect or error.
  binding.Refresh();
  binding.SelectPath("Dev");
}

}  // namespace
