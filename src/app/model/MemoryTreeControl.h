#pragma once
// A tree control without a window: the nodes, their texts, pictures, buttons,
// expansion and selection in memory, with the events a real tree reports.
// Tests and benchmarks drive a binding through it; User* calls act as the
// engineer's clicks and keys do.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/ports/TreeControlPorts.h"

class TMemoryTreeControl final : public ITreeControl {
 public:
  TMemoryTreeControl();
  ~TMemoryTreeControl() override;

  void SetEvents(ITreeControlEvents* events) override { events_ = events; }
  void SetImages(const IImageList* images) override { images_ = images; }
  void BeginUpdate() override { ++updateDepth_; }
  void EndUpdate() override { --updateDepth_; }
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
  TTreeNode Selected() const override { return selected_; }
  void Select(TTreeNode node) override;

  // What the user does. Each returns false when the binding refused it.
  bool UserExpand(TTreeNode node) { Expand(node); return IsExpanded(node); }
  bool UserCollapse(TTreeNode node);
  void UserSelect(TTreeNode node) { Select(node); }
  bool UserEdit(TTreeNode node, const std::string& text);

  // What a test looks at.
  int Image(TTreeNode node) const;
  bool HasButton(TTreeNode node) const;
  // A number no other node of this control ever had: tells a kept node
  // from a new one at the same place.
  uint64_t Serial(TTreeNode node) const;
  // The node reached from the top node by child texts ("Dev/Params"; ""
  // is the top node), or nullptr.
  TTreeNode Find(std::string_view path) const;
  // The texts of the child nodes.
  std::vector<std::string> ChildTexts(TTreeNode node) const;
  size_t NodeCount() const { return nodeCount_; }
  uint64_t NodesMade() const { return nextSerial_ - 1; }
  int UpdateDepth() const { return updateDepth_; }
  const IImageList* Images() const { return images_; }

 private:
  struct Node;
  static Node& At(TTreeNode node);
  static TTreeNode Handle(Node* node);
  bool Contains(const Node& ancestor, const Node* node) const;
  void Forget(Node& node);

  std::vector<std::unique_ptr<Node>> tops_;
  TTreeNode selected_ = nullptr;
  ITreeControlEvents* events_ = nullptr;
  const IImageList* images_ = nullptr;
  int updateDepth_ = 0;
  size_t nodeCount_ = 0;
  uint64_t nextSerial_ = 1;
};
