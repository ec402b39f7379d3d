#pragma once
// The selection dialog's choice before a configuration is saved or loaded:
// a top node and one child per data interface, each ticked or not. Ticking
// a node ticks its children and its parent; unticking a node unticks its
// children. The module service keeps the interfaces whose child stays ticked.
#include <string>
#include <vector>

class TCheckTreeModel {
 public:
  static constexpr int kTop = -1;  // the top node's index
  static constexpr int kTopImage = 14;

  struct Node {
    std::string text;
    int image = 0;
    bool ticked = true;
  };

  // Everything ticked, as the dialog opens.
  void Fill(std::string caption, std::string rootText, const std::vector<Node>& children);

  const std::string& Caption() const { return caption_; }
  const Node& Top() const { return top_; }
  const std::vector<Node>& Children() const { return children_; }

  // A click on the node (kTop or a child's index).
  void Toggle(int index);
  // The names of the children that are ticked, in order: what "Ok" keeps.
  std::vector<std::string> Kept() const;

 private:
  std::string caption_;
  Node top_;
  std::vector<Node> children_;
};
