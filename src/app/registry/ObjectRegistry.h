#pragma once
// The program's named singletons (debug manager, storage manager, main
// scheduler, ...) with a type name, version and revision, in registration
// order; the info window lists them. Owned by the main form.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct TObjectRegistryItem {
  const void* Object;
  std::string Name;
  std::string TypeName;
  int32_t Version;
  int32_t Revision;
};

class TObjectRegistryManager {
 public:
  // Raises "TObjectRegistryManager:RegisterObject: object with name '%s'
  // already registered" for a name already present (exact comparison).
  void RegisterObject(const void* object, const std::string& name, const std::string& typeName,
                      int32_t version, int32_t revision);
  size_t Count() const { return items_.size(); }
  const TObjectRegistryItem& Items(size_t index) const { return items_.at(index); }
  const TObjectRegistryItem* Find(std::string_view name) const;

 private:
  std::vector<TObjectRegistryItem> items_;
};
