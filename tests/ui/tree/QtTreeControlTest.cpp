/*
 * Tests the Qt tree control bound to a model through TEntryManager. Nodes are filled from the
 * model on expansion, refused expands and collapses are undone, and only editable nodes open an
 * editor. A rebuild keeps the selection, and quick selection changes are reported once after a
 * delay. The fixture builds Project / Dev / Params / DirA and Vars, with state 1 set on Vars,
 * refreshes, binds the tree, and counts OnChange calls. The last test moves a view control's panel
 * between a pane, a status bar and its home form.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLayout>
#include <QLineEdit>
#include <QPixmap>
#include <QStatusBar>
#include <QStyledItemDelegate>

#include "tests/app/model/ModelTestKit.h"
#include "tests/ui/QtApp.h"
#include "ui/tree/QtTreeControl.h"
#include "ui/tree/QtViewControl.h"

namespace {

// Lets Qt deliver timers and posted events for a while, or until done().
void Pump(int milliseconds, const std::function<bool()>& done = [] { return false; }) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < milliseconds && !done()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Project / Dev (image 1) / Params, Vars (editable)
class QtTree : public ::testing::Test {
 protected:
  QtTree() {
    // Image 0 is an empty icon and image 1 a red pixmap, so Dev (image 1) shows a non-null icon
    // while Add's default -1 gives none.
    QPixmap picture(8, 8);
    picture.fill(Qt::red);
    images.Add(QIcon());
    images.Add(QIcon(picture));
    model = std::make_unique<TModelManager>(kit.scheduler, &images);
    model->Root().SetCaption("Project");
    dev = &Add(model->Root(), "Dev", 1);
    params = &Add(*dev, "Params");
    Add(*params, "DirA");
    vars = &Add(*dev, "Vars");
    vars->SetState(1, true);
    model->Refresh();
    // The binding is made only after Refresh, over the finished model.
    binding = std::make_unique<TEntryManager>(*model, tree, notifier);
    binding->OnChange = [this](TEntryManager&) { ++changes; };
    tree.show();
  }
  // The destructor body runs before any member is destroyed, so binding and then model go while
  // tree, images and the kit's scheduler still exist.
  ~QtTree() override {
    binding.reset();
    model.reset();
  }

  // The item is created by the model and stays owned by it; the returned reference is only
  // attached under parent.
  TModelItem& Add(TModelItem& parent, const std::string& caption, int image = -1) {
    TModelItem& item = model->CreateItem();
    item.SetCaption(caption);
    item.SetImageIndex(image);
    parent.AddChild(item);
    return item;
  }
  QTreeWidgetItem* Top() { return tree.topLevelItem(0); }
  // Only valid once Top has been expanded, since children are filled on expansion.
  QTreeWidgetItem* DevItem() { return Top()->child(0); }

  QApplication& app = TestApp();
  TaskTestKit kit;
  TQtImageList images;
  std::unique_ptr<TModelManager> model;
  TModelItem* dev = nullptr;
  TModelItem* params = nullptr;
  TModelItem* vars = nullptr;
  TQtTreeControl tree;
  NotifierSpy notifier;
  std::unique_ptr<TEntryManager> binding;
  int changes = 0;
};

TEST_F(QtTree, ExpandingAWidgetItemFillsItFromTheModel) {
  ASSERT_EQ(tree.topLevelItemCount(), 1);
  EXPECT_EQ(Top()->text(0).toStdString(), "Project");
  EXPECT_EQ(Top()->childCount(), 0);
  // Before any expansion the top node has no children yet still shows an expand button.
  EXPECT_EQ(Top()->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator) << "a button before any child node";
  tree.expandItem(Top());
  ASSERT_EQ(Top()->childCount(), 1);
  EXPECT_EQ(DevItem()->text(0).toStdString(), "Dev");
  EXPECT_FALSE(DevItem()->icon(0).isNull()) << "image 1 of the window's list";
  EXPECT_TRUE(binding->FindEntry(model->Root())->Expanded());
  tree.expandItem(DevItem());
  EXPECT_EQ(DevItem()->child(1)->text(0).toStdString(), "Vars");
  // Vars has no model children, so it shows no button.
  EXPECT_EQ(DevItem()->child(1)->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

TEST_F(QtTree, RefusedExpandAndCollapseAreUndone) {
  tree.expandItem(Top());
  tree.collapseItem(Top());
  // Collapsing the top node is refused and undone by re-expanding it.
  EXPECT_TRUE(Top()->isExpanded()) << "the top node stays open";
  // Between BeginUpdate and EndUpdate an expand is refused. The entry stays collapsed until
  // EndUpdate and Refresh.
  model->BeginUpdate();
  tree.expandItem(DevItem());
  EXPECT_FALSE(DevItem()->isExpanded()) << "no child nodes from a half-done batch";
  EXPECT_FALSE(binding->FindEntry(*dev)->Expanded());
  model->EndUpdate();
  model->Refresh();
  tree.expandItem(DevItem());
  EXPECT_TRUE(DevItem()->isExpanded());
  EXPECT_EQ(DevItem()->childCount(), 2);
  tree.collapseItem(DevItem());
  EXPECT_FALSE(binding->FindEntry(*dev)->Expanded());
}

TEST_F(QtTree, OnlyEditableNodesOpenAnEditorAndTheCaptionComesBack) {
  tree.expandItem(Top());
  tree.expandItem(DevItem());
  QTreeWidgetItem* paramsItem = DevItem()->child(0);
  QTreeWidgetItem* varsItem = DevItem()->child(1);
  // Params is not editable, so editItem opens no line editor on it.
  tree.editItem(paramsItem, 0);
  EXPECT_EQ(tree.findChild<QLineEdit*>(), nullptr) << "Params is not editable";
  tree.editItem(varsItem, 0);
  auto* editor = tree.findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  editor->setText("typed");
  // These signals play the delegate's commit and close. The notifier gets "end of editing", and
  // the caption stays "Vars" in both the widget and the model.
  emit tree.itemDelegate()->commitData(editor);
  emit tree.itemDelegate()->closeEditor(editor);
  EXPECT_EQ(notifier.messages, (std::vector<std::string>{"end of editing"}));
  EXPECT_EQ(varsItem->text(0).toStdString(), "Vars");
  EXPECT_EQ(vars->Caption(), "Vars");
}

TEST_F(QtTree, ARebuildKeepsTheSelectionAndQuickChangesAreReportedOnce) {
  tree.expandItem(Top());
  tree.expandItem(DevItem());
  tree.expandItem(DevItem()->child(0));
  tree.setCurrentItem(DevItem()->child(0)->child(0));
  // Before SetChangeDelay is called, one selection change is reported at once.
  EXPECT_EQ(changes, 1);
  {
    // The batch ends in TModelUpdate's destructor, before Refresh rebuilds the widget items.
    TModelUpdate batch(*model);
    Add(*dev, "Curves");
  }
  model->Refresh();
  ASSERT_EQ(DevItem()->childCount(), 3);
  // The rebuild makes new widget items, yet the current item and Params' expansion are found
  // again.
  EXPECT_EQ(tree.currentItem(), DevItem()->child(0)->child(0)) << "DirA again, in its new node";
  EXPECT_TRUE(DevItem()->child(0)->isExpanded());

  // With a 20 ms delay, two changes in a row give one report. The first Pump waits up to 500 ms
  // for it, the second 40 ms more to rule out another, and the selection is the last one set.
  tree.SetChangeDelay(20);
  changes = 0;
  tree.setCurrentItem(DevItem());
  tree.setCurrentItem(DevItem()->child(1));
  EXPECT_EQ(changes, 0) << "reported after the delay";
  Pump(500, [&] { return changes > 0; });
  Pump(40);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(binding->SelectedEntry(), binding->FindEntry(*vars));
}

TEST(QtViewControl, MovesItsWidgetIntoAPaneOrAStatusBarAndParksItAtHome) {
  TestApp();
  QWidget form;
  auto* panel = new QWidget(&form);
  TQtViewControl control(*panel);
  QWidget pane;
  QStatusBar status;
  // The panel's home is the form that owns it, and Parent starts there.
  EXPECT_EQ(control.Parent(), TQtViewControl::Handle(&form));
  control.SetParent(TQtViewControl::Handle(&pane));
  EXPECT_EQ(panel->parentWidget(), &pane);
  ASSERT_NE(pane.layout(), nullptr);
  EXPECT_GE(pane.layout()->indexOf(panel), 0) << "fills the pane";
  control.SetParent(TQtViewControl::Handle(&status));
  EXPECT_EQ(pane.layout()->indexOf(panel), -1);
  EXPECT_EQ(control.Parent(), TQtViewControl::Handle(&status));
  // With a null parent the panel returns under its form and Parent reports null.
  control.SetParent(nullptr);
  EXPECT_EQ(control.Parent(), nullptr);
  EXPECT_EQ(panel->parentWidget(), &form) << "still owned by its form";
  control.SetVisible(true);
  EXPECT_FALSE(panel->isHidden());
}

}  // namespace
