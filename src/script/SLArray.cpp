/*
 * Keeps reference-counted ordered collections. TSLArray stores object pointers in a vector,
 * retaining each non-nil entry when it goes in and releasing it when it is overwritten, deleted or
 * cleared. The public index methods are thin wrappers over protected methods that work on list
 * positions. TSLStack overrides only the wrappers, mapping stack index i to position count - 1 -
 * i, so the retain and release rules stay in one place. Blocks and procedures execute by pushing a
 * tokenizer over themselves onto the context, and copies are registered with the copier before
 * they are filled.
 */
#include "script/SLArray.h"

#include <string>

#include "runtime/Exception.h"
#include "script/EncoderInterface.h"
#include "script/SLContext.h"

// TSLArray

TSLArray::~TSLArray() { TSLArray::Clear(); }

void TSLArray::OutOfBounds(const char* operation, int index) const {
  throw Exception(std::string(ClassName()) + "." + operation + ": index (" + std::to_string(index) +
                  ") out of bounds (" + std::to_string(GetCount()) + ")");
}

// reportedIndex only shapes the message; the check itself is on the list position.
TSLObject* TSLArray::EntryAt(int position, int reportedIndex) const {
  if (position < 0 || position >= GetCount())
    throw Exception(std::string(ClassName()) + ".ObjectAtIndex: no object to fetch at index " +
                    std::to_string(reportedIndex));
  return entries_[static_cast<size_t>(position)];
}

void TSLArray::SetEntryAt(int position, TSLObject* object) {
  // Position count appends before the range check, so the index one past the end is valid for
  // setting.
  if (position == GetCount()) {
    entries_.push_back(object);
    if (object) object->Retain();
    return;
  }
  if (position < 0 || position > GetCount()) OutOfBounds("SetObjAtIndex", position);
  TSLObject*& slot = entries_[static_cast<size_t>(position)];
  // The new object is retained before the old one is released, so storing an entry into its own
  // slot never drops it to zero in between.
  if (object) object->Retain();
  TSLObject* old = slot;
  slot = object;
  if (old) old->Release();
}

void TSLArray::InsertEntryAt(int position, TSLObject* object) {
  if (position < 0 || position > GetCount()) OutOfBounds("InsObjAtIndex", position);
  entries_.insert(entries_.begin() + position, object);
  if (object) object->Retain();
}

void TSLArray::DeleteEntryAt(int position) {
  if (position < 0 || position >= GetCount()) OutOfBounds("DelObjAtIndex", position);
  TSLObject* old = entries_[static_cast<size_t>(position)];
  // The entry leaves the list before Release, so the list never holds a pointer to an object that
  // release may destroy.
  entries_.erase(entries_.begin() + position);
  if (old) old->Release();
}

void TSLArray::SetCount(int count) {
  if (count < 0)
    throw Exception(std::string(ClassName()) + ".SetCount: count (" + std::to_string(count) +
                    ") out of bounds");
  // Growth adds nil entries, which need no retain; shrinking deletes one entry at a time through
  // the virtual DelObjAtIndex at the last index.
  if (count > GetCount()) entries_.resize(static_cast<size_t>(count), nullptr);
  while (GetCount() > count) DelObjAtIndex(GetCount() - 1);
}

TSLObject* TSLArray::GetObjAtIndex(int index) const { return EntryAt(index, index); }
void TSLArray::SetObjAtIndex(int index, TSLObject* object) { SetEntryAt(index, object); }
void TSLArray::DelObjAtIndex(int index) { DeleteEntryAt(index); }
void TSLArray::InsObjAtIndex(int index, TSLObject* object) { InsertEntryAt(index, object); }

// Matches by pointer identity, so a nil argument finds the first nil entry.
int TSLArray::IndexOfObject(const TSLObject* object) const {
  for (size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i] == object) return static_cast<int>(i);
  return -1;
}

void TSLArray::Clear() {
  // The vector is emptied before any Release runs, so objects dying during the loop see an empty
  // array.
  std::vector<TSLObject*> old;
  old.swap(entries_);
  for (TSLObject* entry : old)
    if (entry) entry->Release();
}

void TSLArray::InitFromCompData(TSLCompData& data) {
  const int count = data.GetCount();
  Reserve(GetCount() + count);
  TSLObject* const* children = data.Children();
  // Appends after any existing entries; without a children array each item is read through
  // GetItem.
  for (int i = 0; i < count; ++i) Add(children ? children[i] : data.GetItem(i));
}

void TSLArray::EncodeContents(TEncoderInterface& encoder) {
  for (TSLObject* entry : entries_) encoder.WriteObject(entry);
}

TSLObject* TSLArray::CopyWith(TSLCopier& copier) {
  auto* copy = new TSLArray(false);
  // Remembered before AssignWith, so an entry that refers back to this array maps to the copy.
  copier.Remember(this, copy);
  copy->AssignWith(this, copier);
  return copy;
}

bool TSLArray::IsKindOfReceiver(const TSLObject* other) const {
  return SLCast<TSLArray>(other) != nullptr;
}

// TSLBlock

void TSLBlock::Execute(TSLContext& context) { context.PushBlockTokenizer(*this); }

bool TSLBlock::IsKindOfReceiver(const TSLObject* other) const {
  return SLCast<TSLBlock>(other) != nullptr;
}

// TSLProcedure

void TSLProcedure::Execute(TSLContext& context) { context.PushProcedureTokenizer(*this); }

bool TSLProcedure::IsKindOfReceiver(const TSLObject* other) const {
  return SLCast<TSLProcedure>(other) != nullptr;
}

// TSLStack

TSLObject* TSLStack::GetObjAtIndex(int index) const {
  // With count 5, stack index 0 is position 4 and index 4 is position 0; the message reports the
  // position.
  const int position = GetCount() - 1 - index;
  return EntryAt(position, position);
}

void TSLStack::SetObjAtIndex(int index, TSLObject* object) {
  // Index count inserts at position 0, the bottom, which is how Add fills a stack.
  if (index == GetCount()) {
    InsertEntryAt(0, object);
    return;
  }
  // Index -1 gives position count, which SetEntryAt would take as an append, so it is rejected
  // here.
  const int position = GetCount() - 1 - index;
  // The list's own append position is not a stack index.
  if (position == GetCount()) OutOfBounds("SetObjAtIndex", position);
  SetEntryAt(position, object);
}

void TSLStack::DelObjAtIndex(int index) { DeleteEntryAt(GetCount() - 1 - index); }

void TSLStack::InsObjAtIndex(int index, TSLObject* object) {
  // An insert before position p lands below the object there: with count 3, index 0 goes to
  // position 2 and becomes stack index 1.
  InsertEntryAt(GetCount() - 1 - index, object);
}

int TSLStack::IndexOfObject(const TSLObject* object) const {
  const int position = TSLArray::IndexOfObject(object);
  // The list scan runs from the bottom, so with duplicates this answers the deepest one.
  return position < 0 ? -1 : GetCount() - 1 - position;
}

TSLObject* TSLStack::PopChecked(bool handOut) {
  TSLObject* top = nullptr;
  if (handOut) {
    top = GetObjAtIndex(0);
    if (top) {
      // Retained and autoreleased before the delete drops the stack's reference, so the caller
      // gets a live object.
      top->Retain();
      top->AutoRelease();
    }
  }
  // On an empty stack this raises the delete message; with handOut the fetch has already raised.
  DelObjAtIndex(0);
  return top;
}

void TSLStack::EncodeContents(TEncoderInterface& encoder) {
  const int count = GetCount();
  for (int i = 0; i < count; ++i) encoder.WriteObject(GetObjAtIndex(i));
}

TSLObject* TSLStack::CopyWith(TSLCopier& copier) {
  // Remembered before it is filled, so a stack that holds itself maps to the copy.
  auto* copy = new TSLStack(false);
  copier.Remember(this, copy);
  copy->AssignWith(this, copier);
  return copy;
}

bool TSLStack::IsKindOfReceiver(const TSLObject* other) const {
  return dynamic_cast<const TSLStack*>(other) != nullptr;
}
