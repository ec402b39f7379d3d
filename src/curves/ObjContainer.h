#pragma once
// A named set of data objects of any kind, kept as one item of a device's
// object sector ("OBJECT_SET").
#include <memory>
#include <string>

#include "curves/DataObject.h"
#include "curves/DataObjectList.h"

class TEloDataTypeList;
class TSLDictionary;

class TObjContainer {
 public:
  static constexpr const char* kTypeName = "OBJECT_SET";

  explicit TObjContainer(const TEloDataTypeList& types);

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  bool Modified() const { return modified_; }
  bool Changed() const { return changed_; }
  // Once every view has seen the change: the container's flag and its
  // objects'.
  void ClearChanged();
  void SetModified(bool modified);

  TDataObjectList<TEloDataObject>& Objects() { return objects_; }
  const TDataObjectList<TEloDataObject>& Objects() const { return objects_; }
  // Restores an object by its info's "Type" and appends it.
  TEloDataObject& AddObject(const TSLDictionary& info, const TSLDictionary& data);
  // Frees the object at index.
  void RemoveObject(int index);

  // The container's own item; the objects' items go under it.
  void SetModelItem(TModelItem* item) { objects_.SetParentItem(item); }

 private:
  const TEloDataTypeList& types_;
  std::string name_ = "Untitled";
  bool modified_ = false;
  bool changed_ = false;
  TDataObjectList<TEloDataObject> objects_{"TObjContainer"};
};
