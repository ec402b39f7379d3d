/*
 * Keeps a data object's name, modified flag and module tree item in step. Renaming marks the
 * object modified, and changed_ is set by any modification or by the flag turning back to
 * unmodified.
 */
#include "curves/DataObject.h"

#include "app/model/ModelItem.h"

void TEloDataObject::SetName(std::string name) {
  name_ = std::move(name);
  if (item_ != nullptr) item_->SetCaption(name_);
  SetModified(true);
}

void TEloDataObject::SetModified(bool modified) {
  changed_ = modified || modified != modified_;
  modified_ = modified;
  if (item_ != nullptr) item_->SetImageIndex(modified ? kImageModified : kImageUnmodified);
}

void TEloDataObject::SetModelItem(TModelItem* item) {
  item_ = item;
  if (item_ == nullptr) return;
  item_->SetCaption(name_);
  item_->SetImageIndex(modified_ ? kImageModified : kImageUnmodified);
}
