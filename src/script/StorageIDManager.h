#pragma once
// Numbers for storage names, so that debug information and syntax errors
// carry a 16-bit ID instead of a name. An ID is a list position plus one and
// stays valid until its record is deleted; the slot is then reused.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TStorageIDManager {
 public:
  static constexpr uint16_t kNotFound = 0xFFFF;

  // The ID of the record with this exact name (byte for byte), or a new
  // record in the first deleted slot or at the end.
  uint16_t GetID(std::string_view name);
  // kNotFound when no record has the name.
  uint16_t FindID(std::string_view name) const;
  // The name of a live ID; fails with "TStorageIDManager.GetIDInfo: ID %d
  // does not exist" or "... was deleted".
  const std::string& GetIDInfo(uint16_t id) const;
  void DeleteID(uint16_t id);
  size_t Count() const { return records_.size(); }

 private:
  struct Record {
    std::string name;
    bool deleted = false;
  };
  std::vector<Record> records_;
};
