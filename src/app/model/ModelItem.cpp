/*
 * Keeps a tree of items owned by the model manager and records what changed in it for the next
 * refresh. Each structural, caption or image change opens its own update bracket, ORs change bits
 * into the item and touches it. Touching flags the item and its ancestors and lists them with the
 * manager and in each parent's touched children, so a refresh visits only changed subtrees.
 * Removing an item releases its whole subtree onto the manager's released list, and the manager
 * frees those items after the refresh.
 */
#include "app/model/ModelItem.h"

#include <algorithm>
#include <cassert>

#include "app/log/DebugLog.h"
#include "app/model/EntryManager.h"
#include "app/model/ModelManager.h"
#include "runtime/Exception.h"

TModelItem::TModelItem(TModelManager& manager, TModelData data) : data_(data), manager_(manager) {}

TModelItem::~TModelItem() {
  // A destructor must not throw: an item freed while it may still be in a
  // tree is reported instead.
  if (!Released()) {
    DebugError("TModelItem.Destroy: Node isn't released");
    assert(!"TModelItem.Destroy: Node isn't released");
  }
}

std::unique_ptr<TEntryItem> TModelItem::CreateEntry(TEntryManager& binding) {
  return std::make_unique<TEntryItem>(binding, *this);
}

void TModelItem::InsertChild(int index, TModelItem& child) {
  if (child.parent_ != nullptr) throw Exception(Name() + ".InsertChild: Child has a parent");
  if (child.Released()) throw Exception(Name() + ".InsertChild: Child is released");
  if (&child.manager_ != &manager_) throw Exception(Name() + ".InsertChild: Child belongs to another model");
  if (Released()) throw Exception(Name() + ".InsertChild: node is released");
  // Walks from this node up to the root, so inserting A under its own grandchild C is refused when
  // the walk C, B, A meets A; otherwise the tree would get a cycle.
  for (const TModelItem* item = this; item != nullptr; item = item->parent_)
    if (item == &child) throw Exception(Name() + ".InsertChild: Child is the node or one of its parents");
  // An index equal to ChildCount is allowed and appends; AddChild relies on that.
  if (index < 0 || index > ChildCount()) throw Exception(Name() + ".InsertChild: index out of bounds");
  TModelUpdate update(manager_);
  children_.insert(children_.begin() + index, &child);
  hadChildren_ = true;
  child.parent_ = this;
  // Touch stops at an already touched item, so a child touched while parentless was never listed
  // with any parent; without this the refresh would not reach it through its new parent.
  if (child.touched_) touchedChildren_.push_back(&child);  // touched while it had no parent
  child.Mark(kInserted);
  Mark(kChildrenChanged);
}

int TModelItem::AddChild(TModelItem& child) {
  // Taken before inserting, so it is the child's new position: with 3 children it returns 3.
  const int index = ChildCount();
  InsertChild(index, child);
  return index;
}

void TModelItem::DeleteChild(int index) {
  if (index < 0 || index >= ChildCount()) throw Exception(Name() + ".DeleteChild: index out of bounds");
  TModelUpdate update(manager_);
  TModelItem& child = *children_[index];
  children_.erase(children_.begin() + index);
  // The subtree is only flagged and queued; the manager deletes the items after the next refresh.
  child.parent_ = nullptr;
  // The whole subtree goes: items below a removed one would otherwise stay
  // in the model for ever, pointing at a parent that the purge frees.
  child.ReleaseTree();
  Mark(kChildrenChanged);
}

void TModelItem::RemoveChild(TModelItem& child) {
  // -1 covers both an item with another parent and one missing from the list.
  const int index = IndexOf(child);
  if (index < 0) throw Exception(Name() + ".RemoveChild: node is no child");
  DeleteChild(index);
}

TModelItem& TModelItem::GetChild(int index) const {
  // hadChildren_ stays true after every child is deleted, so such a node reports the index as out
  // of bounds instead.
  if (!hadChildren_) throw Exception(Name() + ".GetChild: node has no children");
  if (index < 0 || index >= ChildCount()) throw Exception(Name() + ".GetChild: index out of bounds");
  return *children_[index];
}

int TModelItem::IndexOf(const TModelItem& child) const {
  // Checking the parent first avoids scanning the list for an unrelated item.
  if (child.parent_ != this) return -1;
  const auto it = std::find(children_.begin(), children_.end(), &child);
  return it == children_.end() ? -1 : static_cast<int>(it - children_.begin());
}

void TModelItem::Release() {
  if (Released()) return;
  // A placed item goes through DeleteChild, so its parent gets marked inside a bracket; an
  // unplaced item is released without a bracket or any mark.
  if (parent_ != nullptr) {
    parent_->RemoveChild(*this);
    return;
  }
  if (this == &manager_.Root() && !manager_.destroying_)
    throw Exception(Name() + ".Release: the root goes with its model");
  ReleaseTree();
}

void TModelItem::ReleaseTree() {
  if (Released()) return;
  // The flag is set before recursing and checked on entry, so each item lands in released_ once
  // and is deleted once.
  state_ |= kReleased;
  manager_.released_.push_back(this);
  for (TModelItem* child : children_) child->ReleaseTree();
}

void TModelItem::SetCaption(std::string caption) {
  TModelUpdate update(manager_);
  caption_ = std::move(caption);
  Mark(kCaptionChanged);
}

// Image changes share the caption bit; a refresh treats both alike.
void TModelItem::SetImageIndex(int32_t index) {
  TModelUpdate update(manager_);
  imageIndex_ = index;
  Mark(kCaptionChanged);
}

void TModelItem::SetVisible(bool on) {
  if (on == Visible()) return;
  if (on)
    state_ |= kVisible;
  else
    state_ &= static_cast<uint8_t>(~kVisible);
  Mark(on ? kShown : kHidden);
  // The parent is marked because the set of children a bound tree shows changes.
  if (parent_ != nullptr) parent_->Mark(kChildrenChanged);
}

void TModelItem::SetState(int bit, bool on) {
  if (bit < 0 || bit > 7) throw Exception(Name() + ".SetState: bit out of bounds");
  // Bit 3 gives 0x08, which is refused below; bit 0 goes through SetVisible so it is marked; other
  // bits change silently, with no touch.
  const uint8_t mask = static_cast<uint8_t>(1u << bit);
  if (mask == kReleased) throw Exception(Name() + ".SetState: Released is set by releasing the node");
  if (mask == kVisible) {
    SetVisible(on);
    return;
  }
  if (on)
    state_ |= mask;
  else
    state_ &= static_cast<uint8_t>(~mask);
}

void TModelItem::SetAccessMask(int index, uint8_t mask) {
  if (index < 0 || index > 3) throw Exception(Name() + ".SetAccessMask: index out of bounds");
  // An unchanged mask returns before touching, so it causes no refresh work.
  if (accessMasks_[index] == mask) return;
  accessMasks_[index] = mask;
  // Whether the node is shown may change: the next refresh must look at it.
  Touch();
}

uint8_t TModelItem::AccessMask(int index) const {
  // An index outside 0..3 reads as 0, so TestAccess returns false for it.
  return index >= 0 && index <= 3 ? accessMasks_[index] : 0;
}

bool TModelItem::TestAccess(int index, uint8_t mask) const { return (AccessMask(index) & mask) != 0; }

void TModelItem::SetLevel(uint8_t level) {
  if (level_ == level) return;
  level_ = level;
  Touch();
}

bool TModelItem::PassesAccessFilter() const {
  if (!Visible()) return false;
  // Developer rights count only for items of a developer-level device.
  const uint8_t rights =
      (level_ & kDeveloperLevel) != 0 ? kShownRights : static_cast<uint8_t>(kShownRights & ~kDeveloperRight);
  return TestAccess(0, rights);
}

std::string TModelItem::LookupProperty(std::string_view name) const {
  // The nearest item whose handler gives a non-empty answer wins; an empty string comes back when
  // none does.
  for (const TModelItem* item = this; item != nullptr; item = item->parent_) {
    if (!item->OnGetProperty) continue;
    std::string value = item->OnGetProperty(name);
    if (!value.empty()) return value;
  }
  return {};
}

void TModelItem::Mark(uint8_t changes) {
  // Bits accumulate by OR until the refresh clears them.
  changes_ |= changes;
  Touch();
}

void TModelItem::Touch() {
  // Every touched item has its parents touched too, so the walk stops at
  // the first one that already is.
  for (TModelItem* item = this; item != nullptr && !item->touched_; item = item->parent_) {
    item->touched_ = true;
    // A parentless item is listed only with the manager; InsertChild later adds it to its new
    // parent's touched children.
    manager_.touched_.push_back(item);
    if (item->parent_ != nullptr) item->parent_->touchedChildren_.push_back(item);
  }
}
