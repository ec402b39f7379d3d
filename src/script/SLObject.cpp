/*
 * Gives TSLObject its failing defaults and the entry points for assigning, copying and comparing;
 * each entry point creates one walker per operation. TSLCopier maps each composite source to its
 * copy and holds every composite it created until Commit releases them. A copier destroyed without
 * Commit discards them instead. TSLComparison keeps the path of composite pairs now being
 * compared, so a pair met again counts as equal.
 */
#include "script/SLObject.h"

#include <string>

#include "runtime/Exception.h"
#include "script/Composite.h"
#include "script/ScriptErrors.h"

void TSLObject::NotImplemented(const char* operation) const {
  throw Exception(std::string(ClassName()) + "." + operation + ": method not implemented");
}

void TSLObject::SetExecutable(bool) { NotImplemented("SetExecutable"); }
void TSLObject::Encode(TEncoderInterface&) { NotImplemented("Encode"); }
void TSLObject::Execute(TSLContext&) { NotImplemented("Execute"); }
TSLObject* TSLObject::CopyWith(TSLCopier&) { NotImplemented("CopyObject"); }
void TSLObject::AssignWith(TSLObject*, TSLCopier&) { NotImplemented("AssignObject"); }
bool TSLObject::EqualsWith(const TSLObject*, TSLComparison&) const { NotImplemented("IsEqual"); }

void TSLObject::AssignObject(TSLObject* source) {
  if (source == this) return;
  TSLCopier copier;
  // Parts of source that lead back to source become the receiver.
  copier.Remember(source, this, false);
  AssignWith(source, copier);
  copier.Commit();
}

TSLObject* TSLObject::CopyObject() {
  TSLCopier copier;
  TSLObject* copy = copier.Copy(this);
  // The copy arrives unpooled; this retain, handed to the autorelease pool, keeps it alive once
  // Commit drops the copier's hold.
  copy->Retain();
  copy->AutoRelease();
  copier.Commit();
  return copy;
}

bool TSLObject::IsEqual(const TSLObject* other) const {
  TSLComparison comparison;
  return EqualsWith(other, comparison);
}

TSLCopier::~TSLCopier() {
  if (!created_.empty()) SLDiscardComposites(created_);
}

TSLObject* TSLCopier::Copy(TSLObject* source) {
  if (!source) return nullptr;
  // Non-composites are neither mapped nor depth-counted; their CopyWith answers a new copy or the
  // object itself.
  if (!source->AsComposite()) return source->CopyWith(*this);
  const auto found = copies_.find(source);
  if (found != copies_.end()) return found->second;
  if (depth_ >= kSLMaxNesting)
    throw Exception(std::string(source->ClassName()) + ".CopyObject: nesting too deep");
  ++depth_;
  TSLObject* copy = source->CopyWith(*this);
  --depth_;
  return copy;
}

void TSLCopier::Remember(const TSLObject* source, TSLObject* copy, bool createdHere) {
  copies_.emplace(source, copy);
  if (createdHere && copy->AsComposite()) {
    copy->Retain();
    created_.push_back(copy->AsComposite());
  }
}

void TSLCopier::Commit() {
  for (TSLComposite* copy : created_) copy->Release();
  created_.clear();
}

bool TSLComparison::Equal(const TSLObject* a, const TSLObject* b) {
  if (!a || !b) return a == b;
  return a->EqualsWith(b, *this);
}

bool TSLComparison::Enter(const TSLObject* a, const TSLObject* b) {
  for (const auto& pair : path_)
    if (pair.first == a && pair.second == b) return false;
  if (path_.size() >= static_cast<size_t>(kSLMaxNesting))
    throw Exception(std::string(a->ClassName()) + ".IsEqual: nesting too deep");
  path_.emplace_back(a, b);
  return true;
}

void TSLComparison::Leave() { path_.pop_back(); }
