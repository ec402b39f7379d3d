#pragma once
// Data objects in list order (a device's curves, a container's tables),
// owned, each under a name no other object of the list has. When the list
// has a module tree item, every object's item sits under it at the object's
// own index.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/ModelItem.h"
#include "app/model/ModelManager.h"
#include "curves/DataObject.h"
#include "platform/UniqueName.h"
#include "runtime/Exception.h"

template <class T>
class TDataObjectList {
  static_assert(std::is_base_of_v<TEloDataObject, T>, "a list of data objects");

 public:
  // className names the owner in index errors.
  explicit TDataObjectList(std::string className) : className_(std::move(className)) {}
  ~TDataObjectList() { Clear(); }
  TDataObjectList(const TDataObjectList&) = delete;
  TDataObjectList& operator=(const TDataObjectList&) = delete;

  // The objects' items go under parent from now on; the objects already in
  // the list get theirs.
  void SetParentItem(TModelItem* parent) {
    for (const auto& object : objects_) DropItem(*object);
    parent_ = parent;
    for (int i = 0; i < Count(); ++i) MakeItem(*objects_[static_cast<size_t>(i)], i);
  }

  // What opens an object's node; set before the objects get their items.
  void SetItemViewFactory(TApplicationViewFactory* factory) { viewFactory_ = factory; }

  int Count() const { return static_cast<int>(objects_.size()); }
  // Raises "<class>.GetObjectAtIndex: index out of bounds.".
  T& At(int index) const {
    CheckIndex(index, Count());
    return *objects_[static_cast<size_t>(index)];
  }
  int IndexOf(const TEloDataObject& object) const {
    for (size_t i = 0; i < objects_.size(); ++i)
      if (objects_[i].get() == &object) return static_cast<int>(i);
    return -1;
  }
  // -1 when no object has the name.
  int IndexOfName(std::string_view name) const {
    for (size_t i = 0; i < objects_.size(); ++i)
      if (objects_[i]->Name() == name) return static_cast<int>(i);
    return -1;
  }

  // "Untitled" for an empty name, a copy's " (n)" and trailing blanks
  // dropped, then the first free " (2)", " (3)", ... when another object
  // than self has it.
  std::string UniqueName(std::string_view wanted, const TEloDataObject* self = nullptr) const {
    return platform::UniqueName(
        wanted,
        [&](const std::string& candidate) {
          for (const auto& object : objects_)
            if (object.get() != self && object->Name() == candidate) return true;
          return false;
        },
        platform::TTrailingBlanks::Remove);
  }

  // At 0..Count; the object's name is made unique first.
  T& Insert(int index, std::unique_ptr<T> object) {
    CheckIndex(index, Count() + 1);
    object->SetName(UniqueName(object->Name()));
    T& inserted = *object;
    objects_.insert(objects_.begin() + index, std::move(object));
    MakeItem(inserted, index);
    return inserted;
  }
  T& Append(std::unique_ptr<T> object) { return Insert(Count(), std::move(object)); }
  void Rename(T& object, std::string_view wanted) {
    if (IndexOf(object) < 0) throw Exception(className_ + ".Rename: the object is not in the list");
    object.SetName(UniqueName(wanted, &object));
  }
  // The object leaves the list and the tree.
  std::unique_ptr<T> Remove(int index) {
    CheckIndex(index, Count());
    std::unique_ptr<T> removed = std::move(objects_[static_cast<size_t>(index)]);
    objects_.erase(objects_.begin() + index);
    DropItem(*removed);
    return removed;
  }
  void Clear() {
    while (!objects_.empty()) Remove(Count() - 1);
  }

 private:
  void CheckIndex(int index, int count) const {
    if (index < 0 || index >= count) throw Exception(className_ + ".GetObjectAtIndex: index out of bounds.");
  }
  void MakeItem(T& object, int index) {
    if (parent_ == nullptr) return;
    TModelItem& item = parent_->Manager().CreateItem(TModelData(&object));
    object.SetModelItem(&item);
    item.SetViewFactory(viewFactory_);
    parent_->InsertChild(index, item);
  }
  void DropItem(T& object) {
    TModelItem* item = object.ModelItem();
    if (item == nullptr) return;
    object.SetModelItem(nullptr);
    item->Release();
  }

  std::string className_;
  std::vector<std::unique_ptr<T>> objects_;
  TModelItem* parent_ = nullptr;
  TApplicationViewFactory* viewFactory_ = nullptr;
};
