/*
 * Checks TCheckTreeModel: unticking the top unticks every entry, ticking an entry ticks the top,
 * unticking one entry leaves the top ticked, and Kept lists the ticked entries in order.
 */
#include <gtest/gtest.h>

#include "app/model/CheckTreeModel.h"

namespace {

using Names = std::vector<std::string>;

TEST(CheckTree, TicksSpreadDownAndUp) {
  TCheckTreeModel tree;
  tree.Fill("Save configuration", "Drive", {{"Parameters", 3, false}, {"Curves", 5, false}, {"Profiles", 6, false}});
  EXPECT_EQ(tree.Top().image, TCheckTreeModel::kTopImage);
  EXPECT_EQ(tree.Kept(), (Names{"Parameters", "Curves", "Profiles"})) << "everything ticked at first";

  // Entries are indexed from 0, so 1 is Curves; 7 is past the last entry and is ignored.
  tree.Toggle(1);
  EXPECT_EQ(tree.Kept(), (Names{"Parameters", "Profiles"}));
  EXPECT_TRUE(tree.Top().ticked) << "unticking a child leaves the top";

  tree.Toggle(TCheckTreeModel::kTop);
  EXPECT_FALSE(tree.Top().ticked);
  EXPECT_TRUE(tree.Kept().empty()) << "unticking the top unticks every entry: Ok empties the list";

  tree.Toggle(2);
  EXPECT_TRUE(tree.Top().ticked) << "ticking a child ticks its parent";
  EXPECT_EQ(tree.Kept(), (Names{"Profiles"}));

  tree.Toggle(TCheckTreeModel::kTop);  // ticked top: unticks all
  tree.Toggle(TCheckTreeModel::kTop);  // and ticks all again
  EXPECT_EQ(tree.Kept(), (Names{"Parameters", "Curves", "Profiles"}));
  tree.Toggle(7);  // no such node: nothing
  EXPECT_EQ(tree.Kept().size(), 3u);
}

}  // namespace
