#pragma once
// What the module tree binding (TEntryManager) asks of a tree control. The Qt
// windows implement it over a QTreeWidget; TMemoryTreeControl stands in for
// tests and benchmarks. Nodes are opaque handles owned by the control; each
// carries the binding's entry as its data.
//
// Commands that change the selection or the expansion behave as if the user
// had done it: Expand asks Expanding and reports Expanded, Select reports
// Changed when the selection moves. Deleting nodes reports nothing, except
// that a selection inside the deleted nodes first moves to the node whose
// children go (reported as Changed).
#include <string>
#include <string_view>

class TEntryItem;

class TTreeNodeTag;
using TTreeNode = TTreeNodeTag*;  // nullptr: no node

// The pictures a tree shows beside its nodes, by index; the core only keeps
// the indices. The Qt side keeps the icons.
class IImageList {
 public:
  virtual ~IImageList() = default;
  virtual int Count() const = 0;
};

// The events a tree control reports to its binding. Those returning bool may
// refuse what the user (or a command) started.
class ITreeControlEvents {
 public:
  virtual ~ITreeControlEvents() = default;
  virtual bool Expanding(TTreeNode node) = 0;
  virtual bool Collapsing(TTreeNode node) = 0;
  virtual void Expanded(TTreeNode node) = 0;
  virtual void Collapsed(TTreeNode node) = 0;
  virtual void SelectionChanged(TTreeNode node) = 0;
  virtual bool Editing(TTreeNode node) = 0;
  // The user finished editing; the node shows the typed text.
  virtual void Edited(TTreeNode node, const std::string& text) = 0;
};

class ITreeControl {
 public:
  virtual ~ITreeControl() = default;
  virtual void SetEvents(ITreeControlEvents* events) = 0;  // nullptr: none
  virtual void SetImages(const IImageList* images) = 0;     // nullptr: no pictures

  // Batches changes: the control repaints once at the outermost EndUpdate.
  virtual void BeginUpdate() = 0;
  virtual void EndUpdate() = 0;

  virtual void Clear() = 0;
  // Appends a node below parent, or a top node when parent is nullptr; it
  // shows no picture, no expand button and is collapsed.
  virtual TTreeNode AddChild(TTreeNode parent, std::string_view text, TEntryItem* data) = 0;
  virtual void DeleteChildren(TTreeNode node) = 0;

  virtual TTreeNode TopNode() const = 0;  // the first top node
  virtual TTreeNode Parent(TTreeNode node) const = 0;
  virtual int ChildCount(TTreeNode node) const = 0;
  virtual TTreeNode Child(TTreeNode node, int index) const = 0;
  virtual TEntryItem* Data(TTreeNode node) const = 0;

  virtual std::string Text(TTreeNode node) const = 0;
  virtual void SetText(TTreeNode node, std::string_view text) = 0;
  // The picture shown normally and while selected; -1: none.
  virtual void SetImage(TTreeNode node, int index) = 0;
  // An expand button even while the node has no child nodes yet.
  virtual void SetHasButton(TTreeNode node, bool on) = 0;

  virtual bool IsExpanded(TTreeNode node) const = 0;
  virtual void Expand(TTreeNode node) = 0;
  virtual TTreeNode Selected() const = 0;
  virtual void Select(TTreeNode node) = 0;
};
