/*
 * Tests the check-tree selection form. Execute shows a model with ticked children and expands the
 * top node, ClickNode toggles a tick, and OK leaves the still-ticked captions in Kept. Cancel
 * makes Execute return false.
 */
#include <gtest/gtest.h>

#include <QTimer>

#include "tests/ui/QtApp.h"
#include "ui/tree/ModCheckForm.h"

namespace {

TEST(ModCheckForm, ShowsTheTicksAndOkKeepsTheTickedOnes) {
  TestApp();
  TCheckTreeModel model;
  model.Fill("Save", "Drive", {{"Parameters", 3, true}, {"Curves", 5, true}});
  TModCheckForm form;
  Qt::CheckState curvesShown = Qt::Checked;
  bool expanded = false;
  QTimer::singleShot(0, &form, [&] {
    expanded = form.Tree().topLevelItem(0)->isExpanded();
    form.ClickNode(1);
    curvesShown = form.Tree().topLevelItem(0)->child(1)->checkState(0);
    form.accept();
  });
  ASSERT_TRUE(form.Execute(model));
  EXPECT_EQ(form.windowTitle(), "Save");
  EXPECT_TRUE(expanded);
  EXPECT_EQ(curvesShown, Qt::Unchecked);
  EXPECT_EQ(model.Kept(), std::vector<std::string>{"Parameters"});

  QTimer::singleShot(0, &form, [&] { form.reject(); });
  EXPECT_FALSE(form.Execute(model));
}

}  // namespace
