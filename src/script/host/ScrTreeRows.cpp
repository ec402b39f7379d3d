/*
 * Turns script objects into trees of text rows for the debugger's stack and dictionary views.
 * NodeText formats one object's line. AddChildren walks a collection depth first, labelling each
 * entry by its name in a named collection or by its index otherwise, and recurses into entries
 * that are collections themselves. StackRows and DictionaryRows each create one path vector per
 * call, which AddChildren uses to stop at cycles. VarRows reads the reference-object manager's two
 * counters.
 */
#include "script/host/ScrTreeRows.h"

#include <algorithm>

#include "script/Composite.h"
#include "script/RefObj.h"
#include "script/SLContextImpl.h"
#include "script/SLRecord.h"
#include "script/Scalars.h"

namespace {

std::string Cut(std::string text) {
  // For example, a 300-character text becomes its first 252 characters plus "...", 255 in all; a
  // text of up to 255 characters stays whole.
  if (text.size() > scrrows::kMaxText) text = text.substr(0, scrrows::kMaxText - 3) + "...";
  return text;
}

// Depth first below object; a collection already on the path (a cycle) is
// shown but not entered again.
void AddChildren(TSLObject* object, TScrTreeRow& row, std::vector<const TSLObject*>& path) {
  TSLComposite* composite = object ? object->AsComposite() : nullptr;
  TSLCollection* collection = composite ? composite->AsCollection() : nullptr;
  if (collection == nullptr) return;
  // A collection already on the current path keeps its own row but gets no children, so a
  // collection holding itself does not recurse forever; the same collection reached through two
  // separate branches is still expanded in each.
  if (std::find(path.begin(), path.end(), object) != path.end()) return;
  path.push_back(object);
  TSLNamedCollection* named = collection->AsNamedCollection();
  const int count = collection->GetCount();
  row.children.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    TSLObject* entry = collection->GetObjAtIndex(i);
    // Entries of a named collection are labelled by name, all others by their index from 0.
    TScrTreeRow child{scrrows::NodeText(entry, named ? named->GetNameAtIndex(i) : std::to_string(i)), {}};
    AddChildren(entry, child, path);
    row.children.push_back(std::move(child));
  }
  // Popping on the way out keeps path equal to the ancestors of the row being filled.
  path.pop_back();
}

}  // namespace

std::string scrrows::NodeText(TSLObject* object, const std::string& label) {
  std::string text = label + ": ";
  // A nil entry has no class, so its text ends after "-- nil --" with no "[class]" part.
  if (object == nullptr) return Cut(text + "-- nil --");
  if (auto* number = dynamic_cast<TSLNumber*>(object)) {
    text += number->GetString() + " ";
  } else if (auto* string = dynamic_cast<TSLString*>(object)) {
    text += "'" + string->GetText() + "' ";
  } else if (auto* ident = dynamic_cast<TSLIdent*>(object)) {
    // A non-executable identifier gets a leading "/".
    text += (ident->IsExecutable() ? "" : "/") + ident->GetName() + " ";
  } else if (auto* boolean = dynamic_cast<TSLBoolean*>(object)) {
    text += std::string(boolean->GetString()) + " ";
  }
  text += "[";
  text += object->ClassName();
  if (auto* record = dynamic_cast<TSLRecord*>(object)) text += ": " + record->GetRecordTypeName();
  text += "]";
  return Cut(text);
}

std::vector<TScrTreeRow> scrrows::StackRows(TContextStackInterface& stack) {
  std::vector<TScrTreeRow> rows;
  std::vector<const TSLObject*> path;
  const int count = stack.Count();
  rows.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    TSLObject* entry = stack.Peek(i);
    TScrTreeRow row{NodeText(entry, std::to_string(i)), {}};
    AddChildren(entry, row, path);
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<TScrTreeRow> scrrows::DictionaryRows(TSLNamedCollection& dictionary) {
  TScrTreeRow root;
  std::vector<const TSLObject*> path;
  AddChildren(&dictionary, root, path);
  // The root row is only a holder: its children are the dictionary's entries.
  return std::move(root.children);
}

std::vector<std::pair<std::string, std::string>> scrrows::VarRows() {
  TRefObjManager& manager = slruntime::RefObjManager();
  return {{"ObjectCount", std::to_string(manager.ObjectCount())}, {"RefCount", std::to_string(manager.RefCount())}};
}
