#pragma once
// A node of the module tree model: what a device, a service, a parameter
// directory, a curve or a recording shows in every tree bound to the model.
//
// Items are made and owned by their TModelManager (CreateItem); the service
// that made one places it with InsertChild/AddChild and takes it out with
// RemoveChild/DeleteChild (or Release), but never frees it: a removed item,
// and everything below it, lives on until the next refresh has taken it out
// of every bound tree, and then the model frees it. Its owner must not use it
// after removing it. GUI thread only.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

class TModelManager;
class TEntryManager;
class TEntryItem;
class TApplicationViewFactory;

// The object an item stands for (not owned), kept with its type so that a
// view reading it back as the wrong class gets nothing instead of garbage.
class TModelData {
 public:
  TModelData() = default;
  TModelData(std::nullptr_t) {}
  template <class T>
  TModelData(T* object) : object_(object), type_(object != nullptr ? &typeid(T) : nullptr) {}

  // The object when it was stored as a T*, else nullptr.
  template <class T>
  T* As() const {
    if (type_ == nullptr || *type_ != typeid(T)) return nullptr;
    return static_cast<T*>(const_cast<void*>(object_));
  }
  const void* Address() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  const void* object_ = nullptr;
  const std::type_info* type_ = nullptr;
};

class TModelItem {
 public:
  // State bits.
  static constexpr uint8_t kVisible = 0x01;
  static constexpr uint8_t kEditable = 0x02;  // the user may edit the node's text
  static constexpr uint8_t kReleased = 0x08;
  // Changes bits, cleared by every refresh.
  static constexpr uint8_t kCaptionChanged = 0x01;  // caption or image
  static constexpr uint8_t kChildrenChanged = 0x02;
  static constexpr uint8_t kInserted = 0x04;
  static constexpr uint8_t kShown = 0x10;
  static constexpr uint8_t kHidden = 0x20;
  // Access masks (index 0 read, 1 write) and levels.
  static constexpr uint8_t kShownRights = 0x7B;
  static constexpr uint8_t kDeveloperRight = 0x40;
  static constexpr uint8_t kDefaultLevel = 4;
  static constexpr uint8_t kDeveloperLevel = 0x40;

  // Through TModelManager::CreateItem, which takes ownership.
  TModelItem(TModelManager& manager, TModelData data = {});
  TModelItem(const TModelItem&) = delete;
  TModelItem& operator=(const TModelItem&) = delete;

  // Subclasses name themselves in their error texts.
  virtual const char* ClassName() const { return "TModelItem"; }
  // A new entry for this item in that binding; subclasses may make their own.
  virtual std::unique_ptr<TEntryItem> CreateEntry(TEntryManager& binding);

  // --- Children. Each change opens its own update bracket of the model.
  void InsertChild(int index, TModelItem& child);
  int AddChild(TModelItem& child);  // returns the child's index
  // The child and everything below it are released.
  void DeleteChild(int index);
  void RemoveChild(TModelItem& child);
  TModelItem& GetChild(int index) const;
  int ChildCount() const { return static_cast<int>(children_.size()); }
  int IndexOf(const TModelItem& child) const;  // -1 when it is no child
  TModelItem* Parent() const { return parent_; }
  // Takes the item and everything below it out of the model; an item in the
  // tree is removed from its parent. For items that never were inserted, or
  // whose owner goes away.
  void Release();

  // --- What a node shows.
  void SetCaption(std::string caption);
  const std::string& Caption() const { return caption_; }
  void SetImageIndex(int32_t index);
  int32_t ImageIndex() const { return imageIndex_; }
  // Opens no update bracket: callers that change visibility bracket their
  // changes themselves.
  void SetVisible(bool on);
  void Hide() { SetVisible(false); }
  bool Visible() const { return (state_ & kVisible) != 0; }
  bool Editable() const { return (state_ & kEditable) != 0; }
  bool Released() const { return (state_ & kReleased) != 0; }
  uint8_t State() const { return state_; }
  // Sets or clears state bit number `bit` (0 Visible, 1 Editable, ...). The
  // Released bit is set by releasing only.
  void SetState(int bit, bool on);
  uint8_t Changes() const { return changes_; }

  // --- Access. A bound tree shows an item only when it is visible and
  // readable at its level (PassesAccessFilter).
  void SetAccessMask(int index, uint8_t mask);  // index 0..3
  uint8_t AccessMask(int index) const;
  // (AccessMasks[index] AND mask) != 0; false for an index outside 0..3.
  bool TestAccess(int index, uint8_t mask) const;
  void SetLevel(uint8_t level);
  uint8_t Level() const { return level_; }
  bool PassesAccessFilter() const;

  // --- What the item stands for.
  const TModelData& Data() const { return data_; }
  TModelManager& Manager() const { return manager_; }
  TApplicationViewFactory* ViewFactory() const { return viewFactory_; }
  void SetViewFactory(TApplicationViewFactory* factory) { viewFactory_ = factory; }
  // Asked by LookupProperty; an empty answer passes the question on to the
  // parent. A device's item answers "DeviceName", "UserName", ...
  std::function<std::string(std::string_view name)> OnGetProperty;
  std::string LookupProperty(std::string_view name) const;

  // True from the first change of this item, or of one below it, until the
  // next refresh: a refresh leaves untouched subtrees alone.
  bool Touched() const { return touched_; }
  // The children touched since the last refresh (removed ones included), so
  // that a refresh finds them without looking at their siblings.
  const std::vector<TModelItem*>& TouchedChildren() const { return touchedChildren_; }

 protected:
  // Only the model frees items (after a refresh, or when it goes itself).
  virtual ~TModelItem();

 private:
  friend class TModelManager;
  std::string Name() const { return ClassName(); }
  void Mark(uint8_t changes);
  void Touch();
  void ReleaseTree();

  TModelData data_;
  std::string caption_;
  int32_t imageIndex_ = -1;
  TModelManager& manager_;
  TModelItem* parent_ = nullptr;
  std::vector<TModelItem*> children_;
  bool hadChildren_ = false;  // the list of children exists once something was inserted
  uint8_t state_ = kVisible;
  uint8_t changes_ = 0;
  std::array<uint8_t, 4> accessMasks_{kShownRights, 0, 0, 0};
  uint8_t level_ = kDefaultLevel;
  TApplicationViewFactory* viewFactory_ = nullptr;
  bool touched_ = false;
  std::vector<TModelItem*> touchedChildren_;
  std::list<TModelItem*>::iterator self_;  // this item's place in the model's list
};
