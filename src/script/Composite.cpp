/*
 * Implements what composites and collections share: taking cyclic structures apart, assignment and
 * equality over entries, typed access by index or name, and a depth-first walk. All of it goes
 * through the virtual entry operations of the concrete classes, which is why named collections,
 * whose positional setters refuse, assign through AddObject instead of Add. Typed setters change a
 * matching entry in place; otherwise they store a fresh value, which is freed again when the store
 * throws and nobody took a reference to it.
 */
#include "script/Composite.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "runtime/Exception.h"
#include "script/EncoderInterface.h"
#include "script/SLRef.h"
#include "script/Scalars.h"
#include "script/ScriptErrors.h"

namespace {

template <class T>
T& TypedEntry(const TSLCollection& owner, const char* operation, TSLObject* entry,
              const char* expected) {
  // A dynamic_cast of nullptr gives nullptr, so a nil entry also raises the invalid-cast error.
  auto* typed = dynamic_cast<T*>(entry);
  if (!typed) slerrors::RaiseInvalidCast(owner.ClassName(), operation, expected, SLClassName(entry));
  return *typed;
}

void Store(TSLString& target, std::string text) { target.SetText(std::move(text)); }
void Store(TSLLongint& target, int64_t value) { target.SetInteger(value); }
void Store(TSLDouble& target, double value) { target.SetReal(value); }
void Store(TSLBoolean& target, bool value) { target.SetValue(value); }

// A fresh value for a store that may fail; freed again when it does.
template <class T, class V, class StoreFn>
void StoreFresh(V value, StoreFn store) {
  T* fresh = new T(false, std::move(value));
  try {
    store(fresh);
  } catch (...) {
    // A reference count still at 0 means the failed store never took the value, so it is freed
    // here; a count above 0 means a holder kept it.
    if (fresh->GetRefCount() == 0) fresh->Free();
    throw;
  }
}

}  // namespace

void SLDiscardComposites(std::vector<TSLComposite*>& held) {
  // Every composite's contents are dropped before any composite is released. By the time of the
  // releases, no listed composite holds another, so a cycle among them no longer keeps any of them
  // alive.
  for (TSLComposite* composite : held) composite->DropContents();
  for (TSLComposite* composite : held) composite->Release();
  held.clear();
}

void SLBreakCycles(TSLObject* root) {
  TSLComposite* composite = root ? root->AsComposite() : nullptr;
  if (!composite) return;
  std::vector<TSLComposite*> found{composite};
  // seen holds each composite once, so a cycle ends the search, and every composite gets exactly
  // one Retain, matching its one Release in SLDiscardComposites.
  std::unordered_set<const TSLComposite*> seen{composite};
  // These references keep every found composite alive while the others drop their contents, even
  // when a drop releases the last other reference to it.
  composite->Retain();
  // A work list, not recursion: the structure may be deep.
  for (size_t i = 0; i < found.size(); ++i) {
    found[i]->VisitParts([&](TSLObject* part) {
      TSLComposite* inner = part ? part->AsComposite() : nullptr;
      if (inner && seen.insert(inner).second) {
        inner->Retain();
        found.push_back(inner);
      }
    });
  }
  SLDiscardComposites(found);
}

// TSLComposite

void TSLComposite::Encode(TEncoderInterface& encoder) { encoder.WriteObject(this); }

// TSLCollection

void TSLCollection::AssignWith(TSLObject* source, TSLCopier& copier) {
  TSLComposite* composite = source ? source->AsComposite() : nullptr;
  TSLCollection* collection = composite ? composite->AsCollection() : nullptr;
  if (!collection)
    slerrors::RaiseInvalidCast(ClassName(), "AssignObject", "TSLCollection", SLClassName(source));
  // The copies are made before Clear, so a failing copy leaves the receiver unchanged, and
  // assigning a collection to itself still sees its entries. The TSLRef holders keep each copy
  // alive through the adds.
  std::vector<TSLRef<TSLObject>> copies;
  copies.reserve(static_cast<size_t>(collection->GetCount()));
  for (int i = 0; i < collection->GetCount(); ++i)
    copies.emplace_back(copier.Copy(collection->GetObjAtIndex(i)));
  Clear();
  SetName(collection->GetName());
  for (const auto& copy : copies) Add(copy.get());
}

bool TSLCollection::EqualsWith(const TSLObject* other, TSLComparison& comparison) const {
  if (!IsKindOfReceiver(other)) return false;
  const auto* collection = const_cast<TSLObject*>(other)->AsComposite()->AsCollection();
  const int count = GetCount();
  if (collection->GetCount() != count) return false;
  // When comparison.Enter refuses the pair, the pair counts as equal without looking at the
  // entries; Leave is reached only after Enter accepted it.
  if (!comparison.Enter(this, collection)) return true;
  bool equal = true;
  for (int i = 0; i < count && equal; ++i)
    equal = comparison.Equal(GetObjAtIndex(i), collection->GetObjAtIndex(i));
  comparison.Leave();
  return equal;
}

const std::string& TSLCollection::GetStringAtIndex(int index) const {
  return TypedEntry<TSLString>(*this, "GetStringAtIndex", GetObjAtIndex(index), "TSLString")
      .GetText();
}

int64_t TSLCollection::GetIntegerAtIndex(int index) const {
  return TypedEntry<TSLLongint>(*this, "GetIntegerAtIndex", GetObjAtIndex(index), "TSLLongint")
      .GetInteger();
}

double TSLCollection::GetRealAtIndex(int index) const {
  return TypedEntry<TSLDouble>(*this, "GetRealAtIndex", GetObjAtIndex(index), "TSLDouble")
      .GetReal();
}

void TSLCollection::SetStringAtIndex(int index, std::string text) {
  // Only an in-range TSLString is changed in place. Any other index or class goes to
  // SetObjAtIndex, which decides what that index means; Add, for example, passes GetCount.
  if (index >= 0 && index < GetCount()) {
    if (auto* existing = SLCast<TSLString>(GetObjAtIndex(index))) {
      existing->SetText(std::move(text));
      return;
    }
  }
  StoreFresh<TSLString>(std::move(text), [&](TSLObject* fresh) { SetObjAtIndex(index, fresh); });
}

void TSLCollection::SetRealAtIndex(int index, double value) {
  if (index >= 0 && index < GetCount()) {
    if (auto* existing = SLCast<TSLDouble>(GetObjAtIndex(index))) {
      existing->SetReal(value);
      return;
    }
  }
  StoreFresh<TSLDouble>(value, [&](TSLObject* fresh) { SetObjAtIndex(index, fresh); });
}

bool TSLCollection::ForEach(bool includeRoot, const TForEachCallback& callback) {
  // The extra reference keeps the collection alive even when the callback drops the last other
  // reference to it.
  TSLRef<TSLCollection> keep(this);
  int level = 0;
  if (includeRoot) {
    TForEachInfo info;
    info.object = this;
    bool stop = false;
    callback(info, stop);
    if (stop) return false;
    // With the root reported at level 0, its entries come at level 1; without the root they start
    // at level 0.
    level = 1;
  }
  std::vector<const TSLCollection*> path;
  return Walk(level, callback, path);
}

bool TSLCollection::Walk(int level, const TForEachCallback& callback,
                         std::vector<const TSLCollection*>& path) {
  // path holds the collections being entered, from the root down, so its size is the current
  // nesting depth.
  if (path.size() >= static_cast<size_t>(kSLMaxNesting))
    throw Exception(std::string(ClassName()) + ".ForEach: nesting too deep");
  path.push_back(this);
  TSLNamedCollection* named = AsNamedCollection();
  bool completed = true;
  // GetCount is read again on every pass because the callback may add or remove entries.
  for (int i = 0; i < GetCount() && completed; ++i) {
    // The callback may change the collection; the entry stays alive meanwhile.
    TSLRef<TSLObject> entry(GetObjAtIndex(i));
    TForEachInfo info;
    info.object = entry.get();
    // The name is copied into a local because info.name is only a view and must stay valid while
    // the callback runs.
    std::string name = named ? named->GetNameAtIndex(i) : std::string();
    info.name = name;
    info.level = level;
    info.parent = this;
    info.index = i;
    bool stop = false;
    callback(info, stop);
    if (stop) {
      completed = false;
      break;
    }
    TSLComposite* composite = entry ? entry->AsComposite() : nullptr;
    TSLCollection* child = composite ? composite->AsCollection() : nullptr;
    // Only collections not already on the current path are entered, so a cycle is reported once
    // and not followed. The same collection reached along another path is entered again.
    if (child && std::find(path.begin(), path.end(), child) == path.end())
      completed = child->Walk(level + 1, callback, path);
  }
  path.pop_back();
  return completed;
}

// TSLNamedCollection

void TSLNamedCollection::NotAllowed(const char* operation) const {
  throw Exception(std::string(ClassName()) + "." + operation + ": not allowed in named collection");
}

void TSLNamedCollection::SetCount(int) { NotAllowed("SetCount"); }
void TSLNamedCollection::SetObjAtIndex(int, TSLObject*) { NotAllowed("SetObjAtIndex"); }
void TSLNamedCollection::DelObjAtIndex(int) { NotAllowed("DelObjAtIndex"); }
void TSLNamedCollection::InsObjAtIndex(int, TSLObject*) { NotAllowed("InsObjAtIndex"); }

TSLNamedCollection& TSLNamedCollection::AssignSource(const char* receiverClass, TSLObject* source) {
  TSLComposite* composite = source ? source->AsComposite() : nullptr;
  TSLCollection* collection = composite ? composite->AsCollection() : nullptr;
  TSLNamedCollection* named = collection ? collection->AsNamedCollection() : nullptr;
  if (!named) slerrors::RaiseInvalidCast(receiverClass, "AssignObject", "TSLNamedCollection", SLClassName(source));
  return *named;
}

void TSLNamedCollection::AssignWith(TSLObject* source, TSLCopier& copier) {
  TSLNamedCollection* named = &AssignSource(ClassName(), source);
  std::vector<std::pair<std::string, TSLRef<TSLObject>>> copies;
  copies.reserve(static_cast<size_t>(named->GetCount()));
  for (int i = 0; i < named->GetCount(); ++i)
    copies.emplace_back(named->GetNameAtIndex(i), TSLRef<TSLObject>(copier.Copy(named->GetObjAtIndex(i))));
  Clear();
  SetName(named->GetName());
  // AddObject is used because Add would reach SetObjAtIndex, which a named collection refuses; the
  // copies are made before Clear for the same reasons as in TSLCollection::AssignWith.
  for (const auto& [name, copy] : copies) AddObject(name, copy.get());
}

bool TSLNamedCollection::EqualsWith(const TSLObject* other, TSLComparison& comparison) const {
  if (!IsKindOfReceiver(other)) return false;
  const auto* named =
      const_cast<TSLObject*>(other)->AsComposite()->AsCollection()->AsNamedCollection();
  const int count = GetCount();
  if (named->GetCount() != count) return false;
  if (!comparison.Enter(this, named)) return true;
  bool equal = true;
  // Names are compared before entries, so a name mismatch spares the deeper comparison.
  for (int i = 0; i < count && equal; ++i)
    equal = GetNameAtIndex(i) == named->GetNameAtIndex(i) &&
            comparison.Equal(GetObjAtIndex(i), named->GetObjAtIndex(i));
  comparison.Leave();
  return equal;
}

void TSLNamedCollection::AddObject(std::string_view name, TSLObject* object) {
  if (NameExists(name))
    throw Exception(std::string(ClassName()) + ".AddObject: object with name '" +
                    std::string(name) + "' already exists");
  SetObjWithName(name, object);
}

void TSLNamedCollection::RemoveObject(std::string_view name) {
  if (!NameExists(name))
    throw Exception(std::string(ClassName()) + ".RemoveObject: object with name '" +
                    std::string(name) + "' not found");
  RemoveObjWithName(name);
}

const std::string& TSLNamedCollection::GetStringWithName(std::string_view name) const {
  return TypedEntry<TSLString>(*this, "GetStringWithName", GetObjWithName(name), "TSLString")
      .GetText();
}

int64_t TSLNamedCollection::GetIntegerWithName(std::string_view name) const {
  return TypedEntry<TSLLongint>(*this, "GetIntegerWithName", GetObjWithName(name), "TSLLongint")
      .GetInteger();
}

double TSLNamedCollection::GetRealWithName(std::string_view name) const {
  return TypedEntry<TSLDouble>(*this, "GetRealWithName", GetObjWithName(name), "TSLDouble")
      .GetReal();
}

double TSLNamedCollection::GetNumberWithName(std::string_view name) const {
  return TypedEntry<TSLNumber>(*this, "GetNumberWithName", GetObjWithName(name), "TSLNumber").GetReal();
}

bool TSLNamedCollection::GetBooleanWithName(std::string_view name) const {
  return TypedEntry<TSLBoolean>(*this, "GetBooleanWithName", GetObjWithName(name), "TSLBoolean")
      .GetValue();
}

template <class T, class V>
void TSLNamedCollection::SetTypedWithName(std::string_view name, V value) {
  // Only an existing name is looked up. When it holds a T (or a subclass of T), the value is
  // stored into that object: for example, SetIntegerWithName("n", 5) on a TSLLongint under "n"
  // changes that object, so every other holder of it sees 5 as well.
  if (NameExists(name)) {
    if (auto* existing = dynamic_cast<T*>(GetObjWithName(name))) {
      Store(*existing, std::move(value));
      return;
    }
  }
  // Otherwise a fresh T replaces or adds the entry through SetObjWithName.
  StoreFresh<T>(std::move(value), [&](TSLObject* fresh) { SetObjWithName(name, fresh); });
}

void TSLNamedCollection::SetStringWithName(std::string_view name, std::string text) {
  SetTypedWithName<TSLString>(name, std::move(text));
}
void TSLNamedCollection::SetIntegerWithName(std::string_view name, int64_t value) {
  SetTypedWithName<TSLLongint>(name, value);
}
void TSLNamedCollection::SetRealWithName(std::string_view name, double value) {
  SetTypedWithName<TSLDouble>(name, value);
}
void TSLNamedCollection::SetBooleanWithName(std::string_view name, bool value) {
  SetTypedWithName<TSLBoolean>(name, value);
}
