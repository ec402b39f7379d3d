/*
 * Keeps a tree of heap nodes in memory and hands out each node's address as its TTreeNode handle.
 * Each node is owned by its parent's children vector, or by tops_ for top nodes. Expand,
 * UserCollapse, Select and UserEdit each ask the attached events object first where it may refuse,
 * change the node, then report the change, so a binding sees the calls in the same order as from a
 * real tree. nodeCount_ counts live nodes, while nextSerial_ only grows, so a serial is never
 * reused, even after Clear.
 */
#include "app/model/MemoryTreeControl.h"

#include "runtime/Exception.h"

// Children are owned by their node, so freeing a node frees its whole subtree; parent is a plain
// back pointer, nullptr for top nodes.
struct TMemoryTreeControl::Node {
  std::string text;
  int image = -1;
  bool button = false;
  bool expanded = false;
  TEntryItem* data = nullptr;
  Node* parent = nullptr;
  uint64_t serial = 0;
  std::vector<std::unique_ptr<Node>> children;
};

TMemoryTreeControl::TMemoryTreeControl() = default;

TMemoryTreeControl::~TMemoryTreeControl() = default;

// A null handle raises here instead of being dereferenced, so every accessor that takes a node
// fails the same way on nullptr.
TMemoryTreeControl::Node& TMemoryTreeControl::At(TTreeNode node) {
  if (node == nullptr) throw Exception("TMemoryTreeControl: no node");
  return *reinterpret_cast<Node*>(node);
}

TTreeNode TMemoryTreeControl::Handle(Node* node) { return reinterpret_cast<TTreeNode>(node); }

// The dropped selection is reported to no one, and nextSerial_ is left alone so serials stay
// unique across clears.
void TMemoryTreeControl::Clear() {
  tops_.clear();
  selected_ = nullptr;
  nodeCount_ = 0;
}

TTreeNode TMemoryTreeControl::AddChild(TTreeNode parent, std::string_view text, TEntryItem* data) {
  auto node = std::make_unique<Node>();
  node->text = text;
  node->data = data;
  // The first node gets serial 1, so NodesMade (nextSerial_ - 1) is the number of nodes ever
  // added.
  node->serial = nextSerial_++;
  Node* raw = node.get();
  if (parent == nullptr) {
    tops_.push_back(std::move(node));
  } else {
    raw->parent = &At(parent);
    raw->parent->children.push_back(std::move(node));
  }
  ++nodeCount_;
  return Handle(raw);
}

// Walks parent links upward from node; a node counts as contained in itself.
bool TMemoryTreeControl::Contains(const Node& ancestor, const Node* node) const {
  for (; node != nullptr; node = node->parent)
    if (node == &ancestor) return true;
  return false;
}

// Only lowers the live count for the subtree; the nodes themselves are freed when the vector
// owning them is cleared.
void TMemoryTreeControl::Forget(Node& node) {
  for (const std::unique_ptr<Node>& child : node.children) Forget(*child);
  --nodeCount_;
}

void TMemoryTreeControl::DeleteChildren(TTreeNode node) {
  Node& parent = At(node);
  if (parent.children.empty()) return;
  // As a real tree does: a selection among the deleted nodes moves to the
  // node whose children go.
  if (selected_ != nullptr && selected_ != node && Contains(parent, &At(selected_))) Select(node);
  // Counting happens before clear, so the count drops by the whole subtree: two children, one with
  // a child of its own, lower nodeCount_ by three.
  for (const std::unique_ptr<Node>& child : parent.children) Forget(*child);
  parent.children.clear();
}

// Only the first top node is reported; further nodes added with a null parent are kept but not
// reachable from here.
TTreeNode TMemoryTreeControl::TopNode() const { return tops_.empty() ? nullptr : Handle(tops_.front().get()); }

TTreeNode TMemoryTreeControl::Parent(TTreeNode node) const { return Handle(At(node).parent); }

int TMemoryTreeControl::ChildCount(TTreeNode node) const { return static_cast<int>(At(node).children.size()); }

TTreeNode TMemoryTreeControl::Child(TTreeNode node, int index) const {
  const Node& parent = At(node);
  if (index < 0 || index >= static_cast<int>(parent.children.size()))
    throw Exception("TMemoryTreeControl.Child: index out of bounds");
  return Handle(parent.children[index].get());
}

TEntryItem* TMemoryTreeControl::Data(TTreeNode node) const { return At(node).data; }

std::string TMemoryTreeControl::Text(TTreeNode node) const { return At(node).text; }

void TMemoryTreeControl::SetText(TTreeNode node, std::string_view text) { At(node).text = text; }

void TMemoryTreeControl::SetImage(TTreeNode node, int index) { At(node).image = index; }

void TMemoryTreeControl::SetHasButton(TTreeNode node, bool on) { At(node).button = on; }

bool TMemoryTreeControl::IsExpanded(TTreeNode node) const { return At(node).expanded; }

// An expanded node sends no events; a false from Expanding leaves the node collapsed, which
// UserExpand then sees through IsExpanded.
void TMemoryTreeControl::Expand(TTreeNode node) {
  Node& target = At(node);
  if (target.expanded) return;
  if (events_ != nullptr && !events_->Expanding(node)) return;
  target.expanded = true;
  if (events_ != nullptr) events_->Expanded(node);
}

// A node that is already collapsed returns true without asking the events object.
bool TMemoryTreeControl::UserCollapse(TTreeNode node) {
  Node& target = At(node);
  if (!target.expanded) return true;
  if (events_ != nullptr && !events_->Collapsing(node)) return false;
  target.expanded = false;
  if (events_ != nullptr) events_->Collapsed(node);
  return true;
}

// Selecting the current node again sends no event; Select(nullptr) clears the selection and
// reports nullptr.
void TMemoryTreeControl::Select(TTreeNode node) {
  if (node == selected_) return;
  selected_ = node;
  if (events_ != nullptr) events_->SelectionChanged(node);
}

// The text is set before Edited runs, so the binding finds the new text in the node and may set it
// back.
bool TMemoryTreeControl::UserEdit(TTreeNode node, const std::string& text) {
  if (events_ != nullptr && !events_->Editing(node)) return false;
  At(node).text = text;
  if (events_ != nullptr) events_->Edited(node, text);
  return true;
}

int TMemoryTreeControl::Image(TTreeNode node) const { return At(node).image; }

bool TMemoryTreeControl::HasButton(TTreeNode node) const { return At(node).button; }

uint64_t TMemoryTreeControl::Serial(TTreeNode node) const { return At(node).serial; }

// Takes one slash-separated component per step from the top node: for "Dev/Params", a child "Dev"
// of the top node, then "Params" below it; an empty path returns the top node.
TTreeNode TMemoryTreeControl::Find(std::string_view path) const {
  TTreeNode node = TopNode();
  while (node != nullptr && !path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view text = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    TTreeNode next = nullptr;
    for (const std::unique_ptr<Node>& child : At(node).children)
      if (next == nullptr && child->text == text) next = Handle(child.get());
    node = next;
  }
  return node;
}

std::vector<std::string> TMemoryTreeControl::ChildTexts(TTreeNode node) const {
  std::vector<std::string> texts;
  for (const std::unique_ptr<Node>& child : At(node).children) texts.push_back(child->text);
  return texts;
}
