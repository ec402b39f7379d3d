/*
 * Binds a model's item tree to a tree control. Each item that is shown gets one entry, which the
 * manager owns and keys by item, and each node's data points at its entry. Child nodes are made
 * only when a node expands or a path is selected. Refresh walks the shown nodes, rebuilds the
 * children of changed items and updates captions and buttons. It then frees the entries of
 * released items and restores the selection.
 */
#include "app/model/EntryManager.h"

#include <algorithm>

#include "app/model/ApplicationView.h"
#include "app/model/ModelManager.h"
#include "app/ports/UiPorts.h"
#include "runtime/Exception.h"

// --- TEntryItem

TEntryItem::TEntryItem(TEntryManager& binding, TModelItem& item) : binding_(binding), item_(item) {
  // Items without a view factory get no slot for view data.
  if (item.ViewFactory() != nullptr) viewData_.resize(1);
}

TEntryItem::~TEntryItem() = default;

void TEntryItem::CheckSlot(int index, const char* operation) const {
  if (index < 0 || index >= ViewSlotCount())
    throw Exception(std::string("TEntryItem.") + operation + ": view index out of bounds");
}

std::unique_ptr<TViewData> TEntryItem::TakeViewData(int index) {
  CheckSlot(index, "TakeViewData");
  // Leaves the slot empty until StoreViewData puts data back.
  return std::move(viewData_[index]);
}

void TEntryItem::StoreViewData(int index, std::unique_ptr<TViewData> data) {
  CheckSlot(index, "StoreViewData");
  viewData_[index] = std::move(data);
}

TViewData* TEntryItem::ViewData(int index) const {
  CheckSlot(index, "ViewData");
  return viewData_[index].get();
}

void TEntryItem::Update(TTreeNode node) {
  ITreeControl& tree = binding_.tree_;
  // The node must carry this entry; anything else means the tree and the entries are out of step.
  if (tree.Data(node) != this) throw Exception("TEntryItem.Update: internal error - node mismatch");
  // The children changed, so the old child nodes go, and their entries forget them first.
  if (tree.ChildCount(node) > 0 && (item_.Changes() & TModelItem::kChildrenChanged) != 0)
    binding_.DeleteChildNodes(node);
  bool rebuilt = false;
  // Only an expanded node is rebuilt now; a collapsed one stays empty until Expanding fills it.
  if (tree.ChildCount(node) == 0 && Expanded()) {
    binding_.Populate(*this, node);
    rebuilt = true;
  }
  // false: text, image and button are set again only for what the item reports as changed.
  binding_.SetupNode(node, false);
  if (rebuilt) {
    // New nodes were set up in full; those that were expanded before must
    // be filled again.
    const int count = tree.ChildCount(node);
    for (int i = 0; i < count; ++i) {
      const TTreeNode child = tree.Child(node, i);
      TEntryItem* entry = tree.Data(child);
      if (entry == nullptr) throw Exception("TEntryItem.Update: internal error - node mismatch");
      // A child whose item was touched, or that was expanded before, is updated in turn, which
      // also fills its own children.
      if (entry->item_.Touched() || entry->Expanded()) entry->Update(child);
    }
    return;
  }
  // Kept nodes whose items nobody touched are up to date: a refresh costs
  // what changed, not what is shown.
  for (const TModelItem* child : item_.TouchedChildren()) {
    TEntryItem* entry = binding_.FindEntry(*child);
    // A touched child with no node (below a collapsed node, or filtered out) is skipped.
    if (entry != nullptr && entry->node_ != nullptr) entry->Update(entry->node_);
  }
}

// --- TEntryManager

TEntryManager::TEntryManager(TModelManager& model, ITreeControl& tree, IUserNotifier& notifier)
    : model_(&model), tree_(tree), notifier_(notifier) {
  tree_.SetImages(model.Images());
  tree_.BeginUpdate();
  tree_.Clear();
  rootEntry_ = &EntryFor(model.Root());
  const TTreeNode top = tree_.AddChild(nullptr, model.Root().Caption(), rootEntry_);
  rootEntry_->node_ = top;
  SetupNode(top, true);
  tree_.EndUpdate();
  // The tree's events reach this manager only once the top node is set up.
  tree_.SetEvents(this);
  model.Register(*this);
}

TEntryManager::~TEntryManager() {
  // After Unbind there is nothing left to undo: the tree is already cleared and unregistered.
  if (model_ == nullptr) return;
  model_->Unregister(*this);
  // The nodes point at the entries that go now.
  tree_.SetEvents(nullptr);
  tree_.Clear();
}

void TEntryManager::Unbind() {
  model_->Unregister(*this);
  tree_.SetEvents(nullptr);
  // The nodes are cleared before the entries they point at are freed.
  tree_.Clear();
  savedPath_.clear();
  rootEntry_ = nullptr;
  entries_.clear();
  // Refresh, the selection calls and the tree events check model_ and then do nothing.
  model_ = nullptr;
}

TEntryItem* TEntryManager::SelectedEntry() const {
  const TTreeNode node = tree_.Selected();
  return node != nullptr ? tree_.Data(node) : nullptr;
}

TEntryItem* TEntryManager::FindEntry(const TModelItem& item) const {
  const auto it = entries_.find(&item);
  return it != entries_.end() ? it->second.get() : nullptr;
}

TEntryItem& TEntryManager::EntryFor(TModelItem& item) {
  // operator[] inserts an empty slot for a new item; if the item makes no entry, the slot is
  // erased so no null entry stays in the map.
  std::unique_ptr<TEntryItem>& slot = entries_[&item];
  if (!slot) {
    slot = item.CreateEntry(*this);
    if (!slot) {
      entries_.erase(&item);
      throw Exception("TEntryManager.Populate: " + std::string(item.ClassName()) + " made no entry");
    }
  }
  return *slot;
}

void TEntryManager::Refresh() {
  if (model_ == nullptr) return;
  savedPath_.clear();
  // Saves the path from the selected entry up to the root's, with the selected entry first.
  for (TTreeNode node = tree_.Selected(); node != nullptr; node = tree_.Parent(node))
    savedPath_.push_back(tree_.Data(node));
  {
    // Selections moved by deleted nodes are reported once, below.
    tree_.BeginUpdate();
    // Done resets the flag and ends the update even when Update throws.
    updatingNodes_ = true;
    struct Done {
      TEntryManager& binding;
      ~Done() {
        binding.updatingNodes_ = false;
        binding.tree_.EndUpdate();
      }
    } done{*this};
    rootEntry_->Update(tree_.TopNode());
    // From the first refresh on, the top node counts as expanded; Collapsing refuses it.
    rootEntry_->flags_ |= TEntryItem::kExpanded;
  }
  if (OnChange) OnChange(*this);
  FreeReleasedEntries();
  RestoreSelection();
}

void TEntryManager::FreeReleasedEntries() {
  for (const TModelItem* item : model_->ReleasedItems()) {
    const auto it = entries_.find(item);
    if (it == entries_.end()) continue;
    // Nulled rather than erased, so the positions on the path stay put, and a null stops
    // RestoreSelection's walk before it reaches a freed entry.
    std::replace(savedPath_.begin(), savedPath_.end(), it->second.get(), static_cast<TEntryItem*>(nullptr));
    entries_.erase(it);
  }
}

// From the selected node, if it lies on the path saved before the refresh,
// down that path as far as its nodes still exist.
void TEntryManager::RestoreSelection() {
  TTreeNode node = tree_.Selected();
  if (node == nullptr) return;
  const auto at = std::find(savedPath_.begin(), savedPath_.end(), tree_.Data(node));
  if (at == savedPath_.end()) return;
  const TTreeNode selected = node;
  // For example, with the path [C, B, A, root] and the selection moved to A, at is index 2. The
  // walk looks for B below A, then for C below B, and stops at the first one missing.
  for (size_t k = static_cast<size_t>(at - savedPath_.begin()); k > 0; --k) {
    const TEntryItem* wanted = savedPath_[k - 1];
    TTreeNode found = nullptr;
    const int count = tree_.ChildCount(node);
    for (int i = 0; i < count && found == nullptr && wanted != nullptr; ++i)
      if (tree_.Data(tree_.Child(node, i)) == wanted) found = tree_.Child(node, i);
    if (found == nullptr) break;
    node = found;
  }
  if (node != selected) tree_.Select(node);
}

void TEntryManager::Populate(TEntryItem& entry, TTreeNode node) {
  tree_.BeginUpdate();
  struct Done {
    ITreeControl& tree;
    ~Done() { tree.EndUpdate(); }
  } done{tree_};
  // Existing children are removed first, so calling this on a filled node rebuilds it.
  DeleteChildNodes(node);
  TModelItem& item = entry.ModelItem();
  const int count = item.ChildCount();
  for (int i = 0; i < count; ++i) {
    TModelItem& child = item.GetChild(i);
    // Children rejected by the access filter get neither a node nor an entry.
    if (!child.PassesAccessFilter()) continue;
    TEntryItem& childEntry = EntryFor(child);
    childEntry.node_ = tree_.AddChild(node, child.Caption(), &childEntry);
    SetupNode(childEntry.node_, true);
  }
}

void TEntryManager::DeleteChildNodes(TTreeNode node) {
  ForgetNodesBelow(node);
  tree_.DeleteChildren(node);
}

void TEntryManager::ForgetNodesBelow(TTreeNode node) {
  const int count = tree_.ChildCount(node);
  for (int i = 0; i < count; ++i) {
    const TTreeNode child = tree_.Child(node, i);
    // Entries outlive their nodes; clearing node_ keeps Update away from a deleted node.
    if (TEntryItem* entry = tree_.Data(child)) entry->node_ = nullptr;
    ForgetNodesBelow(child);
  }
}

void TEntryManager::Fill(TTreeNode node) {
  TEntryItem* entry = tree_.Data(node);
  // Only a node without child nodes whose item has children is filled, so a filled node keeps its
  // nodes.
  if (entry != nullptr && tree_.ChildCount(node) == 0 && entry->ModelItem().ChildCount() > 0)
    Populate(*entry, node);
}

void TEntryManager::SetupNode(TTreeNode node, bool full) {
  TEntryItem& entry = *tree_.Data(node);
  const TModelItem& item = entry.ModelItem();
  // A node of a released item means the refresh left it in the tree.
  if (item.Released()) throw Exception("TEntryManager.SetupNode: internal error - node released");
  if (full || (item.Changes() & TModelItem::kCaptionChanged) != 0) {
    tree_.SetText(node, item.Caption());
    tree_.SetImage(node, item.ImageIndex());
  }
  // The button shows that there are children, whether or not the filter
  // lets any of them through.
  if (full || (item.Changes() & TModelItem::kChildrenChanged) != 0) tree_.SetHasButton(node, item.ChildCount() > 0);
  if (entry.Expanded()) tree_.Expand(node);
}

void TEntryManager::SelectPath(std::string_view path) {
  if (model_ == nullptr) return;
  TTreeNode node = nullptr;
  std::string_view rest = path;
  const size_t scheme = path.find("://");
  if (scheme != std::string_view::npos) {
    node = tree_.TopNode();
    if (node == nullptr || tree_.Text(node) != path.substr(0, scheme))
      throw Exception("internal error: tree name error");
    tree_.Select(node);
    rest = path.substr(scheme + 3);
  } else {
    // Without a scheme, the path is relative to the selected node, or to the top node when nothing
    // is selected.
    node = tree_.Selected();
    if (node == nullptr) node = tree_.TopNode();
  }
  while (!rest.empty() && node != nullptr) {
    const size_t slash = rest.find('/');
    const std::string_view component = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    TTreeNode next = nullptr;
    if (component == "..") {
      next = tree_.Parent(node);
    } else {
      Fill(node);
      const int count = tree_.ChildCount(node);
      for (int i = 0; i < count && next == nullptr; ++i)
        if (tree_.Text(tree_.Child(node, i)) == component) next = tree_.Child(node, i);
      // The node reached must be visible.
      if (next != nullptr) tree_.Expand(node);
    }
    // A name that is not found, or ".." at the top, ends the walk, and the last node reached is
    // selected.
    if (next == nullptr) break;
    node = next;
  }
  if (node != nullptr) tree_.Select(node);
}

bool TEntryManager::SelectItem(const TModelItem& item) {
  if (model_ == nullptr) return false;
  std::vector<const TModelItem*> path;  // the item first, the top node's last
  for (const TModelItem* at = &item; at != nullptr; at = at->Parent()) path.push_back(at);
  // The item must descend from the bound root's item; otherwise nothing is selected.
  if (path.back() != &rootEntry_->ModelItem()) return false;
  TTreeNode node = rootEntry_->Node();
  // For [item, parent, root], k is 1 and then 0, so the root's child is found first and the item
  // last.
  for (size_t k = path.size() - 1; k-- > 0 && node != nullptr;) {
    Fill(node);
    TTreeNode next = nullptr;
    const int count = tree_.ChildCount(node);
    for (int i = 0; i < count && next == nullptr; ++i)
      if (const TEntryItem* entry = tree_.Data(tree_.Child(node, i)); entry != nullptr && &entry->ModelItem() == path[k])
        next = tree_.Child(node, i);
    if (next != nullptr) tree_.Expand(node);
    node = next;
  }
  // A node missing on the way, such as one the access filter kept out, leaves nothing selected.
  if (node == nullptr) return false;
  tree_.Select(node);
  return true;
}

// --- Tree events

bool TEntryManager::Expanding(TTreeNode node) {
  TEntryItem* entry = tree_.Data(node);
  if (entry == nullptr || model_ == nullptr) return true;
  const bool unfilled = tree_.ChildCount(node) == 0 && entry->ModelItem().ChildCount() > 0;
  // The model's lists may be half-way through a batch: no nodes from them
  // until the refresh.
  if (model_->Changing() || model_->Refreshing()) return !unfilled;
  if (unfilled) Populate(*entry, node);
  return true;
}

bool TEntryManager::Collapsing(TTreeNode node) { return node != tree_.TopNode(); }

void TEntryManager::Expanded(TTreeNode node) {
  // The flag lets SetupNode and Update reopen this node after a rebuild.
  if (TEntryItem* entry = tree_.Data(node)) entry->flags_ |= TEntryItem::kExpanded;
}

void TEntryManager::Collapsed(TTreeNode node) {
  if (TEntryItem* entry = tree_.Data(node)) entry->flags_ &= static_cast<uint8_t>(~TEntryItem::kExpanded);
}

void TEntryManager::SelectionChanged(TTreeNode) {
  // Changes made during the model's batch or inside Refresh are not reported here; Refresh reports
  // once itself.
  if (model_ == nullptr || model_->Changing() || updatingNodes_) return;
  if (OnChange) OnChange(*this);
}

bool TEntryManager::Editing(TTreeNode node) {
  const TEntryItem* entry = tree_.Data(node);
  // Only items that report themselves editable may be renamed in place.
  return entry != nullptr && entry->ModelItem().Editable();
}

// Editing a node changes nothing in the model, so the node must not keep
// showing the typed text either.
void TEntryManager::Edited(TTreeNode node, const std::string&) {
  notifier_.Message("end of editing", MsgKind::Information);
  if (const TEntryItem* entry = tree_.Data(node)) tree_.SetText(node, entry->ModelItem().Caption());
}
