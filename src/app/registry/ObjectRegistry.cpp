/*
 * Keeps named objects in a list in registration order. RegisterObject refuses any name Find
 * already finds, so each exact name appears once.
 */
#include "app/registry/ObjectRegistry.h"

#include "runtime/Exception.h"

void TObjectRegistryManager::RegisterObject(const void* object, const std::string& name,
                                            const std::string& typeName, int32_t version, int32_t revision) {
  if (Find(name) != nullptr)
    throw Exception("TObjectRegistryManager:RegisterObject: object with name '" + name + "' already registered");
  items_.push_back({object, name, typeName, version, revision});
}

const TObjectRegistryItem* TObjectRegistryManager::Find(std::string_view name) const {
  // A linear search with an exact, case-sensitive match. The returned pointer points into items_,
  // so a later RegisterObject that grows the vector can leave it dangling.
  for (const auto& item : items_)
    if (item.Name == name) return &item;
  return nullptr;
}
