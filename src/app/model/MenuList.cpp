/*
 * Keeps the menu entries in order and mirrors each change into the attached insert point, if any.
 * MenuListRequest attaches by inserting every entry and detaches by removing them all, and the
 * destructor does the same removal while attached. Renumber gives captions an accelerator from
 * kDigits while numbering is on and reports only captions that changed.
 */
#include "app/model/MenuList.h"

#include <cstring>

#include "platform/AsciiText.h"
#include "runtime/Exception.h"

TMenuList::~TMenuList() {
  if (insertPoint_ != nullptr)
    for (auto& entry : entries_) insertPoint_->RemoveItem(*entry);
}

void TMenuList::Insert(int index, const std::string& caption, void* object, const std::string& shortcut) {
  // An index equal to Count appends.
  if (index < 0 || index > Count()) throw Exception(std::string(ClassName()) + ".Insert: index out of range");
  auto item = std::make_unique<TMenuListItem>(caption, object, shortcut);
  TMenuListItem& inserted = *item;
  entries_.insert(entries_.begin() + index, std::move(item));
  if (insertPoint_ != nullptr) insertPoint_->InsertItem(index, inserted);
  if (numbered_) Renumber();
}

void TMenuList::Add(const std::string& caption, const std::string& shortcut, void* object) {
  int index = Count();
  if (sorted_) {
    // Skips every entry not greater than caption, so an equal one goes after its peers: with
    // Alpha, beta, Gamma, adding "Beta" lands at index 2.
    index = 0;
    while (index < Count() && !platform::AsciiLess{}(caption, entries_[static_cast<size_t>(index)]->text_)) ++index;
  }
  Insert(index, caption, object, shortcut);
}

void TMenuList::Delete(int index) {
  if (index < 0 || index >= Count()) throw Exception(std::string(ClassName()) + ".Delete: index out of range");
  if (insertPoint_ != nullptr) insertPoint_->RemoveItem(*entries_[static_cast<size_t>(index)]);
  entries_.erase(entries_.begin() + index);
  if (numbered_) Renumber();
}

int TMenuList::IndexOfObject(void* object) const {
  for (int i = 0; i < Count(); ++i)
    if (entries_[static_cast<size_t>(i)]->object_ == object) return i;
  return -1;
}

void TMenuList::Remove(void* object) {
  const int index = IndexOfObject(object);
  if (index >= 0) Delete(index);
}

void TMenuList::MenuListRequest(IMenuInsertPoint* point, bool insert) {
  if (insert) {
    // Attaching again raises even for the point already attached.
    if (insertPoint_ != nullptr) throw Exception(std::string(ClassName()) + ".MenuListRequest: menu is already in use");
    insertPoint_ = point;
    for (int i = 0; i < Count(); ++i) insertPoint_->InsertItem(i, *entries_[static_cast<size_t>(i)]);
    return;
  }
  if (point != insertPoint_ || point == nullptr)
    throw Exception(std::string(ClassName()) + ".MenuListRequest: wrong insert menu item for release");
  for (auto& entry : entries_) insertPoint_->RemoveItem(*entry);
  insertPoint_ = nullptr;
}

void TMenuList::SetNumbered(bool on) {
  numbered_ = on;
  Renumber();
}

// The tenth entry becomes "&A Name"; past the 35 characters of kDigits, entries get two spaces
// instead. Unnumbered captions go back to the plain text.
void TMenuList::Renumber() {
  const size_t digits = std::strlen(kDigits);
  for (size_t i = 0; i < entries_.size(); ++i) {
    TMenuListItem& entry = *entries_[i];
    std::string caption = entry.text_;
    if (numbered_) caption = i < digits ? std::string("&") + kDigits[i] + " " + entry.text_ : "  " + entry.text_;
    if (caption == entry.caption_) continue;
    entry.caption_ = std::move(caption);
    if (insertPoint_ != nullptr) insertPoint_->CaptionChanged(entry);
  }
}

void TMenuList::Click(int index) {
  // Out-of-range indexes and a missing OnClick are ignored rather than raising.
  if (index < 0 || index >= Count()) return;
  if (OnClick) OnClick(entries_[static_cast<size_t>(index)]->object_);
}
