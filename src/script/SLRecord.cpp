/*
 * Implements records as a retained type dictionary plus a retained value array whose index i holds
 * the value of the type's i-th name. CreateRecord fills the array with copies of the type's
 * defaults. InitFromCompData adopts a decoded type and array. CopyWith shares the type and copies
 * the values. Name lookups go through the type, and FieldIndex then checks that the value array
 * reaches that index. DropContents releases both parts, leaving a record that reports no fields.
 */
#include "script/SLRecord.h"

#include <utility>
#include <vector>

#include "runtime/Exception.h"
#include "script/EncoderInterface.h"
#include "script/SLArray.h"
#include "script/SLDictionary.h"
#include "script/SLRef.h"
#include "script/ScriptErrors.h"

// The value array is read and written as a plain list even when the text
// gave a block or a stack (TSLArray:: calls bypass the subclasses' own
// indexing).

TSLRecord* TSLRecord::CreateRecord(bool autoRelease, TSLDictionary* type) {
  if (!type) slerrors::RaiseInvalidCast("TSLRecord", "CreateRecord", "TSLDictionary", "nil");
  // The record is created unpooled; if any later step throws, DropContents releases what was
  // already retained and Free discards the half-built record.
  auto* record = new TSLRecord(false);
  try {
    record->type_ = type;
    type->Retain();
    record->values_ = new TSLArray(false);
    record->values_->Retain();
    record->values_->Reserve(type->GetCount());
    TSLCopier copier;
    // All defaults go through one copier, so defaults that share a composite give values that
    // share one copy.
    for (int i = 0; i < type->GetCount(); ++i)
      record->values_->TSLArray::SetObjAtIndex(i, copier.Copy(type->GetObjAtIndex(i)));
    copier.Commit();
  } catch (...) {
    record->DropContents();
    record->Free();
    throw;
  }
  if (autoRelease) {
    record->Retain();
    record->AutoRelease();
  }
  return record;
}

TSLRecord::~TSLRecord() { TSLRecord::DropContents(); }

void TSLRecord::DropContents() {
  // Both pointers are nulled before release, so the second call from the destructor, after
  // CreateRecord's catch, releases nothing twice.
  TSLDictionary* type = std::exchange(type_, nullptr);
  TSLArray* values = std::exchange(values_, nullptr);
  if (type) type->Release();
  if (values) values->Release();
}

void TSLRecord::VisitParts(const std::function<void(TSLObject*)>& visit) const {
  visit(type_);
  visit(values_);
}

void TSLRecord::OutOfBounds(const char* operation, int index) const {
  throw Exception(std::string(ClassName()) + "." + operation + ": index (" + std::to_string(index) +
                  ") out of bounds (" + std::to_string(GetCount()) + ")");
}

int TSLRecord::GetCount() const { return type_ ? type_->GetCount() : 0; }

TSLObject* TSLRecord::GetObjAtIndex(int index) const {
  // A type that grew after the record was made has fields without values.
  if (index < 0 || index >= GetCount() || index >= values_->GetCount())
    OutOfBounds("GetObjAtIndex", index);
  return values_->TSLArray::GetObjAtIndex(index);
}

const std::string& TSLRecord::GetNameAtIndex(int index) const {
  if (index < 0 || index >= GetCount()) OutOfBounds("GetNameAtIndex", index);
  return type_->GetNameAtIndex(index);
}

int TSLRecord::IndexOfObject(const TSLObject* object) const {
  return values_ ? values_->TSLArray::IndexOfObject(object) : -1;
}

bool TSLRecord::NameExists(std::string_view name) const {
  return type_ && type_->NameExists(name);
}

int TSLRecord::IndexOfName(std::string_view name) const {
  return type_ ? type_->IndexOfName(name) : -1;
}

std::string TSLRecord::GetRecordTypeName() const { return type_ ? type_->GetName() : std::string(); }

int TSLRecord::FieldIndex(std::string_view name, const char* operation) const {
  const int index = IndexOfName(name);
  // This message always names GetObjWithName; operation appears only in the bounds error.
  if (index < 0)
    throw Exception(std::string(ClassName()) + ".GetObjWithName: object with name '" +
                    std::string(name) + "' not found");
  // A name the type has but the value array does not reach fails as out of bounds.
  if (index >= values_->GetCount()) OutOfBounds(operation, index);
  return index;
}

TSLObject* TSLRecord::GetObjWithName(std::string_view name) const {
  return values_->TSLArray::GetObjAtIndex(FieldIndex(name, "GetObjWithName"));
}

void TSLRecord::SetObjWithName(std::string_view name, TSLObject* object) {
  values_->TSLArray::SetObjAtIndex(FieldIndex(name, "SetObjWithName"), object);
}

void TSLRecord::RemoveObjWithName(std::string_view name) {
  values_->TSLArray::SetObjAtIndex(FieldIndex(name, "RemoveObjWithName"), nullptr);
}

void TSLRecord::Clear() {
  if (!type_) return;
  TSLCopier copier;
  // All defaults are copied before any field is set, so a failing copy leaves the current values
  // untouched.
  std::vector<TSLRef<TSLObject>> defaults;
  for (int i = 0; i < type_->GetCount(); ++i)
    defaults.emplace_back(copier.Copy(type_->GetObjAtIndex(i)));
  for (int i = 0; i < static_cast<int>(defaults.size()); ++i)
    SetObjWithName(type_->GetNameAtIndex(i), defaults[static_cast<size_t>(i)].get());
  copier.Commit();
}

void TSLRecord::AssignWith(TSLObject* source, TSLCopier& copier) {
  TSLNamedCollection* named = &AssignSource(ClassName(), source);
  std::vector<std::pair<std::string, TSLRef<TSLObject>>> copies;
  for (int i = 0; i < named->GetCount(); ++i) {
    const std::string& name = named->GetNameAtIndex(i);
    // This call only checks the name: a source name that is not a field throws here, before Clear
    // changes anything.
    FieldIndex(name, "AssignObject");
    copies.emplace_back(name, TSLRef<TSLObject>(copier.Copy(named->GetObjAtIndex(i))));
  }
  // Fields the source does not name return to their defaults. For example, a source holding only x
  // assigned to fields x and y leaves y at a copy of its default.
  Clear();
  SetName(named->GetName());
  for (const auto& [name, copy] : copies) SetObjWithName(name, copy.get());
}

void TSLRecord::InitFromCompData(TSLCompData& data) {
  TSLObject* first = data.Next();
  TSLObject* second = data.Next();
  auto* type = SLCast<TSLDictionary>(first);
  if (!type)
    slerrors::RaiseInvalidCast(ClassName(), "InitFromCompData", "TSLDictionary", SLClassName(first));
  auto* values = SLCast<TSLArray>(second);
  if (!values)
    slerrors::RaiseInvalidCast(ClassName(), "InitFromCompData", "TSLArray", SLClassName(second));
  if (data.GetCount() != 2)
    throw Exception("record holds " + std::to_string(data.GetCount()) +
                    " objects (a type and a value array expected)");
  // Example: a type with fields a, b and c needs three values, so two raise "record value count
  // (2) differs from type count (3)".
  if (values->GetCount() != type->GetCount())
    throw Exception("record value count (" + std::to_string(values->GetCount()) +
                    ") differs from type count (" + std::to_string(type->GetCount()) + ")");
  // Earlier contents are released only after every check has passed, so a rejected decode leaves
  // the record as it was.
  DropContents();
  type_ = type;
  type_->Retain();
  values_ = values;
  values_->Retain();
}

void TSLRecord::EncodeContents(TEncoderInterface& encoder) {
  encoder.WriteObject(type_);
  encoder.WriteObject(values_);
}

TSLObject* TSLRecord::CopyWith(TSLCopier& copier) {
  auto* copy = new TSLRecord(false);
  copier.Remember(this, copy);
  if (!type_) return copy;
  // The type is shared with the source, and only the values are copied.
  copy->type_ = type_;
  type_->Retain();
  // Through the copier, so a value array shared with other parts stays shared.
  copy->values_ = static_cast<TSLArray*>(copier.Copy(values_));
  copy->values_->Retain();
  return copy;
}

bool TSLRecord::IsKindOfReceiver(const TSLObject* other) const {
  return dynamic_cast<const TSLRecord*>(other) != nullptr;
}
