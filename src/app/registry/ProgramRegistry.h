#pragma once
// A configuration tree (nested script dictionaries) read and written as
// object text through the storage manager, reached by key paths with "\"
// between the levels ("ViewConfig\Language"). Start-up keeps two: the
// program registry (read only) and the view configuration (saved at close).
// Dictionaries handed out stay owned by the tree.
#include <string>
#include <string_view>

#include "script/SLRef.h"

class TSLDictionary;
class TSLObject;
class TStorageManager;

class TProgramRegistry {
 public:
  explicit TProgramRegistry(TStorageManager& storage);
  ~TProgramRegistry();
  TProgramRegistry(const TProgramRegistry&) = delete;
  TProgramRegistry& operator=(const TProgramRegistry&) = delete;

  const char* ClassName() const { return "TProgramRegistry"; }
  TSLDictionary* Root() const { return root_.get(); }
  // The storage manager the registry reads and writes through; services
  // made from it reach their own files the same way.
  TStorageManager& Storage() const { return storage_; }

  // The object the last segment names. A missing folder fails with
  // "TProgramRegistry: key <path> not found", a missing last segment with
  // the dictionary's "no object named" error.
  TSLObject* GetKey(std::string_view path) const;
  // Fails with "TProgramRegistry.GetDirKey: key <path> not found" when the
  // object is not a dictionary.
  TSLDictionary* GetDirKey(std::string_view path) const;
  // Changes an existing string; never creates an entry.
  void SetStringKey(std::string_view path, std::string text);

  // Replaces the tree by the dictionary stored under name; a stored object
  // that is not a dictionary leaves the registry empty.
  void Load(std::string_view name);
  void Save(std::string_view name);

 private:
  TStorageManager& storage_;
  TSLRef<TSLDictionary> root_;
};
