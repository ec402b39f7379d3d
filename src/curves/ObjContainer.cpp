/*
 * Holds a container's objects, restoring new ones through the type list, with a modified flag and
 * a changed flag for views.
 */
#include "curves/ObjContainer.h"

#include "curves/DataTypeList.h"

TObjContainer::TObjContainer(const TEloDataTypeList& types) : types_(types) {}

void TObjContainer::SetModified(bool modified) {
  // Setting modified always marks a change, and clearing it marks one only when it was set. For
  // example, false on an unmodified container leaves changed_ false.
  changed_ = modified || modified != modified_;
  modified_ = modified;
}

TEloDataObject& TObjContainer::AddObject(const TSLDictionary& info, const TSLDictionary& data) {
  return objects_.Append(types_.CreateOpen(info, data));
}

void TObjContainer::RemoveObject(int index) {
  objects_.Remove(index);
  SetModified(true);
}

void TObjContainer::ClearChanged() {
  changed_ = false;
  for (int i = 0; i < objects_.Count(); ++i) objects_.At(i).ClearChanged();
}
