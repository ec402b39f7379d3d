/*
 * Maps storage names to 16-bit IDs in a vector whose index plus one is the ID. Deleting marks the
 * record instead of erasing it, so the other IDs never shift and the slot can be handed out again.
 */
#include "script/StorageIDManager.h"

#include "runtime/Exception.h"

uint16_t TStorageIDManager::GetID(std::string_view name) {
  const uint16_t found = FindID(name);
  if (found != kNotFound) return found;
  // A linear scan reuses the first deleted slot before the vector grows, so IDs stay small and
  // dense.
  for (size_t i = 0; i < records_.size(); ++i) {
    if (records_[i].deleted) {
      records_[i] = Record{std::string(name), false};
      // The slot at index 2 becomes ID 3, so ID 0 is never issued.
      return static_cast<uint16_t>(i + 1);
    }
  }
  // 0xFFFF means "not found", so the last usable ID is 0xFFFE.
  if (records_.size() >= kNotFound - 1) throw Exception("TStorageIDManager.GetID: no free storage ID left");
  // With 3 records, the new one is ID 4. The check above lets the vector reach 0xFFFE records at
  // most.
  records_.push_back(Record{std::string(name), false});
  return static_cast<uint16_t>(records_.size());
}

uint16_t TStorageIDManager::FindID(std::string_view name) const {
  for (size_t i = 0; i < records_.size(); ++i) {
    if (!records_[i].deleted && records_[i].name == name) return static_cast<uint16_t>(i + 1);
  }
  return kNotFound;
}

const std::string& TStorageIDManager::GetIDInfo(uint16_t id) const {
  // ID 0 and IDs past the end are rejected before indexing.
  if (id == 0 || id > records_.size())
    throw Exception("TStorageIDManager.GetIDInfo: ID " + std::to_string(id) + " does not exist");
  const Record& record = records_[id - 1];
  if (record.deleted) throw Exception("TStorageIDManager.GetIDInfo: ID " + std::to_string(id) + " was deleted");
  return record.name;
}

void TStorageIDManager::DeleteID(uint16_t id) {
  // Throws for an unknown or already deleted ID, so deleting twice fails instead of passing
  // silently.
  GetIDInfo(id);
  records_[id - 1] = Record{{}, true};
}
