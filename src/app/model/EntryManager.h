#pragma once
// The binding of the module tree model to one tree control (TEntryManager),
// with one entry (TEntryItem) per model item that has been shown in it.
//
// Child nodes are made only when a node is expanded; an item is shown only
// when it passes its access filter. The model calls Refresh after every batch
// of changes: nodes whose item's children changed are rebuilt, the others
// keep their nodes, and expansion and selection survive the rebuild. A module
// tree window owns its binding; the tree control must outlive it, the model
// should (when the model goes first it empties the tree and unbinds it).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/ports/TreeControlPorts.h"

class TModelManager;
class TModelItem;
class TEntryManager;
class TViewData;
class IUserNotifier;

// What a binding keeps of one model item: whether its node is expanded, and
// the state objects of the item's views, so that the item shows the same
// state when it is selected again. Owned by its binding.
class TEntryItem {
 public:
  static constexpr uint8_t kExpanded = 0x01;

  TEntryItem(TEntryManager& binding, TModelItem& item);
  virtual ~TEntryItem();
  TEntryItem(const TEntryItem&) = delete;
  TEntryItem& operator=(const TEntryItem&) = delete;

  TEntryManager& Binding() const { return binding_; }
  TModelItem& ModelItem() const { return item_; }
  uint8_t Flags() const { return flags_; }
  bool Expanded() const { return (flags_ & kExpanded) != 0; }
  // The entry's node in its tree; nullptr while it has none.
  TTreeNode Node() const { return node_; }

  // One view slot when the item had a view factory at the entry's creation.
  int ViewSlotCount() const { return static_cast<int>(viewData_.size()); }
  int32_t ViewIndex() const { return viewIndex_; }
  void SetViewIndex(int32_t index) { viewIndex_ = index; }
  // The state object of a slot goes to the view while it is attached and
  // comes back when the view is released; a different one stored over it is
  // freed. Both raise for a slot that does not exist.
  std::unique_ptr<TViewData> TakeViewData(int index);
  void StoreViewData(int index, std::unique_ptr<TViewData> data);
  TViewData* ViewData(int index) const;

  // Brings the node, and below it every node whose item was touched since
  // the last refresh, up to date.
  virtual void Update(TTreeNode node);

 private:
  friend class TEntryManager;
  void CheckSlot(int index, const char* operation) const;

  TEntryManager& binding_;
  TModelItem& item_;
  uint8_t flags_ = 0;
  TTreeNode node_ = nullptr;
  std::vector<std::unique_ptr<TViewData>> viewData_;
  int32_t viewIndex_ = 0;
};

class TEntryManager final : private ITreeControlEvents {
 public:
  // Takes over the tree's events and fills it with the top node. Edits are
  // answered with a message through notifier.
  TEntryManager(TModelManager& model, ITreeControl& tree, IUserNotifier& notifier);
  ~TEntryManager() override;
  TEntryManager(const TEntryManager&) = delete;
  TEntryManager& operator=(const TEntryManager&) = delete;

  // Called by the model after a batch of changes.
  void Refresh();
  // "top://a/b" from the top node (its text must be "top"), "a/b" or "../b"
  // from the selected node: each component moves to the child node of that
  // text (filling and expanding on the way) or, "..", to the parent. Stops at
  // the first component that leads nowhere and selects the node reached.
  void SelectPath(std::string_view path);
  // Selects the item's node, filling and expanding the nodes above it on
  // the way, as a view does that opens another item of the tree. False,
  // and the selection kept, when the item is not shown below the top node.
  bool SelectItem(const TModelItem& item);

  TModelManager* Model() const { return model_; }  // nullptr once the model is gone
  ITreeControl& Tree() const { return tree_; }
  TEntryItem* RootEntry() const { return rootEntry_; }
  TEntryItem* SelectedEntry() const;
  TEntryItem* FindEntry(const TModelItem& item) const;
  size_t EntryCount() const { return entries_.size(); }

  // The selection changed. Not called while the model is changing: the
  // refresh reports the change instead.
  std::function<void(TEntryManager&)> OnChange;

 private:
  friend class TEntryItem;
  friend class TModelManager;

  // ITreeControlEvents
  bool Expanding(TTreeNode node) override;
  bool Collapsing(TTreeNode node) override;
  void Expanded(TTreeNode node) override;
  void Collapsed(TTreeNode node) override;
  void SelectionChanged(TTreeNode node) override;
  bool Editing(TTreeNode node) override;
  void Edited(TTreeNode node, const std::string& text) override;

  TEntryItem& EntryFor(TModelItem& item);
  void Populate(TEntryItem& entry, TTreeNode node);
  // Populates a node that has no child nodes yet but whose item has children.
  void Fill(TTreeNode node);
  // Deletes the child nodes, and forgets them in their entries.
  void DeleteChildNodes(TTreeNode node);
  void ForgetNodesBelow(TTreeNode node);
  void SetupNode(TTreeNode node, bool full);
  void FreeReleasedEntries();
  void RestoreSelection();
  // The model goes: the tree is emptied and every entry freed.
  void Unbind();

  TModelManager* model_;
  ITreeControl& tree_;
  IUserNotifier& notifier_;
  std::unordered_map<const TModelItem*, std::unique_ptr<TEntryItem>> entries_;
  TEntryItem* rootEntry_ = nullptr;
  std::vector<TEntryItem*> savedPath_;  // selected node's entry first, top node's last
  bool updatingNodes_ = false;
};
