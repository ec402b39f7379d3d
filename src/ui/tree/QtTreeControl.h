#pragma once
// The module tree's tree control with Qt: a QTreeWidget behind ITreeControl.
// Qt has no vetoable expand, collapse or edit signals, so the control asks
// the binding when Qt reports the change and undoes what was refused. A
// module tree window owns it (as a child widget) together with the binding,
// which it must free first.
#include <QIcon>
#include <QPersistentModelIndex>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <vector>

#include "app/ports/TreeControlPorts.h"

// The window's pictures, indexed as the model's image indices.
class TQtImageList final : public IImageList {
 public:
  int Add(const QIcon& icon);
  int Count() const override { return static_cast<int>(icons_.size()); }
  // A null icon for an index out of range (-1: no picture).
  QIcon Icon(int index) const;

 private:
  std::vector<QIcon> icons_;
};

class TQtTreeControl final : public QTreeWidget, public ITreeControl {
 public:
  explicit TQtTreeControl(QWidget* parent = nullptr);
  ~TQtTreeControl() override;

  // Selection changes reach the binding this long after the last one (the
  // module tree waits 250 ms); 0 reports each at once.
  void SetChangeDelay(int milliseconds) { changeTimer_.setInterval(milliseconds); }

  static QTreeWidgetItem* Item(TTreeNode node) { return reinterpret_cast<QTreeWidgetItem*>(node); }
  static TTreeNode Node(QTreeWidgetItem* item) { return reinterpret_cast<TTreeNode>(item); }

  void SetEvents(ITreeControlEvents* events) override { events_ = events; }
  void SetImages(const IImageList* images) override;
  void BeginUpdate() override;
  void EndUpdate() override;
  void Clear() override;
  TTreeNode AddChild(TTreeNode parent, std::string_view text, TEntryItem* data) override;
  void DeleteChildren(TTreeNode node) override;
  TTreeNode TopNode() const override;
  TTreeNode Parent(TTreeNode node) const override;
  int ChildCount(TTreeNode node) const override;
  TTreeNode Child(TTreeNode node, int index) const override;
  TEntryItem* Data(TTreeNode node) const override;
  std::string Text(TTreeNode node) const override;
  void SetText(TTreeNode node, std::string_view text) override;
  void SetImage(TTreeNode node, int index) override;
  void SetHasButton(TTreeNode node, bool on) override;
  bool IsExpanded(TTreeNode node) const override;
  void Expand(TTreeNode node) override;
  TTreeNode Selected() const override;
  void Select(TTreeNode node) override;

 protected:
  bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
  void commitData(QWidget* editor) override;

 private:
  static constexpr int kChangesBeforeRelayout = 200;
  void Changing(int count);
  void OnExpanded(QTreeWidgetItem* item);
  void OnCollapsed(QTreeWidgetItem* item);
  void OnCurrentChanged();
  void ReportSelection();
  // The binding's answer; an exception (a broken binding) is logged and
  // counts as a refusal: it must not unwind through Qt.
  bool Ask(const std::function<bool()>& question);
  void Tell(const std::function<void()>& event);

  ITreeControlEvents* events_ = nullptr;
  const TQtImageList* images_ = nullptr;
  int updateDepth_ = 0;
  int batchChanges_ = 0;
  bool relayoutPending_ = false;
  int quiet_ = 0;  // >0 while the control itself expands, collapses or clears
  QTimer changeTimer_;
  QPersistentModelIndex editing_;
};
