/*
 * Holds a tree of script dictionaries that Load and Save exchange with the storage manager, and
 * walks "\"-separated key paths through it. GetKey resolves every segment but the last as a
 * dictionary, and GetDirKey and SetStringKey build on it by checking the class of what it found.
 */
#include "app/registry/ProgramRegistry.h"

#include "runtime/Exception.h"
#include "script/SLDictionary.h"
#include "script/ScriptErrors.h"
#include "script/Scalars.h"
#include "script/StorageManager.h"

TProgramRegistry::TProgramRegistry(TStorageManager& storage)
    : storage_(storage), root_(new TSLDictionary(false)) {}

TProgramRegistry::~TProgramRegistry() = default;

TSLObject* TProgramRegistry::GetKey(std::string_view path) const {
  TSLDictionary* current = root_.get();
  size_t start = 0;
  // For "ViewConfig\Language" the first pass takes the segment "ViewConfig", which must be a
  // dictionary, and moves start past the separator. No separator is left, so "Language" is looked
  // up in that dictionary. A path without "\" is looked up in the root directly.
  for (size_t separator = path.find('\\'); separator != std::string_view::npos;
       separator = path.find('\\', start)) {
    const std::string_view segment = path.substr(start, separator - start);
    if (!current->NameExists(segment))
      throw Exception(std::string(ClassName()) + ": key " + std::string(path) + " not found");
    TSLObject* next = current->GetObjWithName(segment);
    auto* folder = dynamic_cast<TSLDictionary*>(next);
    if (!folder) slerrors::RaiseInvalidCast(ClassName(), "GetKey", "TSLDictionary", SLClassName(next));
    current = folder;
    start = separator + 1;
  }
  return current->GetObjWithName(path.substr(start));
}

TSLDictionary* TProgramRegistry::GetDirKey(std::string_view path) const {
  auto* folder = dynamic_cast<TSLDictionary*>(GetKey(path));
  if (!folder) throw Exception(std::string(ClassName()) + ".GetDirKey: key " + std::string(path) + " not found");
  return folder;
}

void TProgramRegistry::SetStringKey(std::string_view path, std::string text) {
  TSLObject* found = GetKey(path);
  auto* string = dynamic_cast<TSLString*>(found);
  if (!string) slerrors::RaiseInvalidCast(ClassName(), "SetStringKey", "TSLString", SLClassName(found));
  string->SetText(std::move(text));
}

void TProgramRegistry::Load(std::string_view name) {
  // The old tree is emptied before reading, so a failed read or a stored object of another class
  // leaves nothing behind.
  root_->Clear();
  TSLRef<TSLStorageObject> stored = storage_.GetObject(name);
  // The stored object must be read before GetData can hand out the tree.
  stored->Read();
  if (auto* tree = dynamic_cast<TSLDictionary*>(stored->GetData())) root_.reset(tree);
}

void TProgramRegistry::Save(std::string_view name) {
  TSLRef<TSLStorageObject> stored = storage_.CreateObject(name);
  // Save writes the live root tree as it is now, under name.
  stored->SetData(root_.get());
  stored->Write();
}
