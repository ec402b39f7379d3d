/*
 * Keeps a dictionary's entries as name and object pairs ordered by platform::AsciiCompare, so
 * lookups, stores and removals binary-search with LowerBound. Each stored non-null object is
 * retained on entry and released when it is removed, cleared or the dictionary goes. Every change
 * is reported to slnames, per name or wholesale, so identifiers drop the resolutions they
 * remembered. Compiled data fills an empty dictionary by appending when its keys already ascend,
 * else through FillFromPairs, which sorts once and reports the first duplicate in text order.
 */
#include "script/SLDictionary.h"

#include <algorithm>
#include <numeric>
#include <typeinfo>

#include "platform/AsciiText.h"
#include "runtime/Exception.h"
#include "script/EncoderInterface.h"
#include "script/NameGeneration.h"
#include "script/Scalars.h"

namespace {

// "at line 3 and index 4" when the child carries debug information.
std::string KeyPosition(const TSLObject* child, int index) {
  // Without a child or its debug information the message simply ends after "in dictionary ".
  const TDbgInfo* info = child ? child->GetDbgInfo() : nullptr;
  if (!info) return "";
  return "at line " + std::to_string(info->GetTokLine()) + " and index " + std::to_string(index);
}

}  // namespace

// A dictionary that goes is on no dictionary stack and in no other
// dictionary (they would hold it): no resolution can depend on it.
TSLDictionary::~TSLDictionary() { ReleaseEntries(); }

void TSLDictionary::ReleaseEntries() {
  // Swaps the entries out first, so entries_ is already empty whatever the releases that follow
  // lead to.
  std::vector<Entry> old;
  old.swap(entries_);
  for (const Entry& entry : old)
    if (entry.object) entry.object->Release();
}

// Answers where name is or would be inserted; for entries a, c and name b it answers 1 with found
// false.
size_t TSLDictionary::LowerBound(std::string_view name, bool& found) const {
  const auto it = std::lower_bound(entries_.begin(), entries_.end(), name,
                                   [](const Entry& entry, std::string_view key) {
                                     return platform::AsciiCompare(entry.name, key) < 0;
                                   });
  found = it != entries_.end() && platform::AsciiEquals(it->name, name);
  return static_cast<size_t>(it - entries_.begin());
}

void TSLDictionary::OutOfBounds(const char* operation, int index) const {
  throw Exception(std::string(ClassName()) + "." + operation + ": index (" + std::to_string(index) +
                  ") out of bounds (" + std::to_string(GetCount()) + ")");
}

TSLObject* TSLDictionary::GetObjAtIndex(int index) const {
  if (index < 0 || index >= GetCount()) OutOfBounds("GetObjAtIndex", index);
  return entries_[static_cast<size_t>(index)].object;
}

const std::string& TSLDictionary::GetNameAtIndex(int index) const {
  if (index < 0 || index >= GetCount()) OutOfBounds("GetNameAtIndex", index);
  return entries_[static_cast<size_t>(index)].name;
}

int TSLDictionary::IndexOfObject(const TSLObject* object) const {
  for (size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].object == object) return static_cast<int>(i);
  return -1;
}

void TSLDictionary::Clear() {
  // Past kNamesChangedOneByOne entries one wholesale change is cheaper than a notification per
  // name; either way it comes before the objects are released.
  if (entries_.size() > slnames::kNamesChangedOneByOne) {
    slnames::Changed();
  } else {
    for (const Entry& entry : entries_) slnames::NameChanged(entry.name);
  }
  ReleaseEntries();
}

TSLObject* TSLDictionary::GetObjWithName(std::string_view name) const {
  bool found = false;
  const size_t at = LowerBound(name, found);
  if (!found) throw Exception(std::string(ClassName()) + " error: no object named " + std::string(name));
  return entries_[at].object;
}

void TSLDictionary::SetObjWithName(std::string_view name, TSLObject* object) {
  // The change is reported before the duplicate test, so even a failing store invalidates
  // remembered resolutions of that name.
  slnames::NameChanged(name);
  // Appending needs no search when the name sorts after the last entry: with a, b present, c goes
  // to index 2, while a searches, is found and throws.
  size_t at = entries_.size();
  if (!entries_.empty() && platform::AsciiCompare(entries_.back().name, name) >= 0) {
    bool found = false;
    at = LowerBound(name, found);
    if (found)
      throw Exception(std::string(ClassName()) + ".SetObjWithName: object with name '" +
                      std::string(name) + "' already exists");
  }
  entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(at), Entry{std::string(name), object});
  if (object) object->Retain();
}

void TSLDictionary::RemoveObjWithName(std::string_view name) {
  slnames::NameChanged(name);
  bool found = false;
  const size_t at = LowerBound(name, found);
  if (!found)
    throw Exception(std::string(ClassName()) + ".RemoveObject: no object found with name '" +
                    std::string(name) + "'");
  TSLObject* old = entries_[at].object;
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(at));
  if (old) old->Release();
}

bool TSLDictionary::NameExists(std::string_view name) const {
  bool found = false;
  LowerBound(name, found);
  return found;
}

int TSLDictionary::IndexOfName(std::string_view name) const {
  bool found = false;
  const size_t at = LowerBound(name, found);
  return found ? static_cast<int>(at) : -1;
}

void TSLDictionary::InitFromCompData(TSLCompData& data) {
  slnames::Changed();
  const int count = data.GetCount();
  TSLObject* const* children = data.Children();
  const auto childAt = [&](int i) { return children ? children[i] : data.GetItem(i); };
  // Keys are plain identifiers; the exact type test spares a dynamic_cast each.
  const auto keyAt = [&](int i) -> const TSLIdent* {
    const TSLObject* child = childAt(i);
    return child && typeid(*child) == typeid(TSLIdent) ? static_cast<const TSLIdent*>(child)
                                                       : SLCast<TSLIdent>(child);
  };
  // The append path is open only to an empty dictionary whose keys strictly ascend; a repeated key
  // turns sorted off, leaving FillFromPairs to report it.
  bool sorted = entries_.empty();
  const TSLIdent* previous = nullptr;
  // Checks every key at an even position before the count's parity, so with five children keys 0,
  // 2 and 4 are tested and then the odd count throws.
  for (int i = 0; i < count; i += 2) {
    const TSLIdent* key = keyAt(i);
    if (!key) {
      const TSLObject* child = data.GetItem(i);
      throw Exception("illegal key (" + std::string(SLClassName(child)) + ") in dictionary " +
                      KeyPosition(child, i));
    }
    if (key->IsExecutable())
      throw Exception("executable key '" + key->GetName() + "' in dictionary " + KeyPosition(key, i));
    if (sorted && previous) sorted = platform::AsciiCompare(previous->GetName(), key->GetName()) < 0;
    previous = key;
  }
  if (count % 2 != 0) {
    const TSLObject* first = data.GetItem(0);
    const TDbgInfo* info = first ? first->GetDbgInfo() : nullptr;
    throw Exception("odd number of objects in dictionary " +
                    (info ? "starting at line " + std::to_string(info->GetTokLine()) + " " : ""));
  }
  if (sorted) {
    // Text written by the encoder lists names in order: no sorting, no search.
    entries_.reserve(static_cast<size_t>(count / 2));
    for (int i = 0; i < count; i += 2) {
      TSLObject* value = childAt(i + 1);
      entries_.push_back(Entry{static_cast<const TSLIdent*>(childAt(i))->GetName(), value});
      if (value) value->Retain();
    }
    return;
  }
  std::vector<std::pair<std::string_view, TSLObject*>> pairs;
  pairs.reserve(static_cast<size_t>(count / 2));
  for (int i = 0; i < count; i += 2) pairs.emplace_back(keyAt(i)->GetName(), data.GetItem(i + 1));
  FillFromPairs(pairs);
}

void TSLDictionary::FillFromPairs(std::vector<std::pair<std::string_view, TSLObject*>>& pairs) {
  slnames::Changed();
  // A dictionary that already has entries takes the pairs one at a time through AddObject.
  if (!entries_.empty()) {
    for (const auto& [name, value] : pairs) AddObject(name, value);
    return;
  }
  // Sorts indices stably instead of the pairs, keeping each pair's text position for the duplicate
  // report.
  std::vector<size_t> order(pairs.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return platform::AsciiCompare(pairs[a].first, pairs[b].first) < 0;
  });
  // Within a run of equal names the stable sort keeps text order, so the
  // run's second member is the repetition AddObject would have met first.
  size_t firstRepeat = pairs.size();
  // Example: names x, y, x, y give order 0, 2, 1, 3; the second members of both runs are found, at
  // 2 and 3, and the minimum 2 names x.
  for (size_t i = 1; i < order.size(); ++i)
    if (platform::AsciiEquals(pairs[order[i - 1]].first, pairs[order[i]].first) &&
        (i < 2 || !platform::AsciiEquals(pairs[order[i - 2]].first, pairs[order[i]].first)))
      firstRepeat = std::min(firstRepeat, order[i]);
  if (firstRepeat < pairs.size())
    throw Exception(std::string(ClassName()) + ".AddObject: object with name '" +
                    std::string(pairs[firstRepeat].first) + "' already exists");
  // Nothing is retained before the duplicate test, so a throw leaves the dictionary empty and
  // reference counts untouched.
  entries_.reserve(pairs.size());
  for (size_t index : order) {
    entries_.push_back(Entry{std::string(pairs[index].first), pairs[index].second});
    if (pairs[index].second) pairs[index].second->Retain();
  }
}

void TSLDictionary::EncodeContents(TEncoderInterface& encoder) {
  // Writes names in stored order, which is ascending, so text the encoder wrote takes
  // InitFromCompData's append path.
  for (const Entry& entry : entries_) {
    encoder.WriteIdent(entry.name, false);
    encoder.WriteObject(entry.object);
  }
}

TSLObject* TSLDictionary::CopyWith(TSLCopier& copier) {
  auto* copy = new TSLDictionary(false);
  // The copy is registered before its contents are copied, so contents that lead back to this
  // dictionary can map to the copy.
  copier.Remember(this, copy);
  copy->SetCapacity(GetCount());
  copy->AssignWith(this, copier);
  return copy;
}

bool TSLDictionary::IsKindOfReceiver(const TSLObject* other) const {
  return SLCast<TSLDictionary>(other) != nullptr;
}
