/*
 * Keeps the dialog's ticks. The top node's tick is copied to every child, and ticking a child
 * ticks the top as well.
 */
#include "app/model/CheckTreeModel.h"

void TCheckTreeModel::Fill(std::string caption, std::string rootText, const std::vector<Node>& children) {
  caption_ = std::move(caption);
  top_ = Node{std::move(rootText), kTopImage, true};
  children_ = children;
  // Ticks set in the given children are overridden.
  for (Node& child : children_) child.ticked = true;
}

void TCheckTreeModel::Toggle(int index) {
  if (index == kTop) {
    top_.ticked = !top_.ticked;
    for (Node& child : children_) child.ticked = top_.ticked;
    return;
  }
  // Indices that are neither kTop nor a child's index are ignored.
  if (index < 0 || index >= static_cast<int>(children_.size())) return;
  Node& child = children_[static_cast<size_t>(index)];
  child.ticked = !child.ticked;
  if (child.ticked) top_.ticked = true;
}

std::vector<std::string> TCheckTreeModel::Kept() const {
  std::vector<std::string> kept;
  for (const Node& child : children_)
    if (child.ticked) kept.push_back(child.text);
  return kept;
}
