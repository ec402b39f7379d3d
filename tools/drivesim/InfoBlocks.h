#pragma once
// Information blocks: 64-byte records in 64-byte slots of the information
// area that tell the program which firmware modules the drive carries and
// where its program starts. They are ordinary flash bytes, so a firmware
// image that programs the area defines them and an erase removes them.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "TextUtil.h"

namespace drivesim {

class DriveMemory;

constexpr size_t kInfoBlockBytes = 64;
constexpr uint16_t kProgramNode = 2;

struct InfoBlock {
  uint16_t infoType = 1;
  uint16_t nodeType = 5;
  std::string text1, text2, text3;  // Name, Type, Variant; at most 16 bytes each
  uint16_t version = 0;
  uint16_t subVersion = 0;
  uint32_t startAddress = 0;  // program node only: replaces Text2's first four bytes

  Bytes Encode() const;
};

// The key=value words of an `info` line from words[from] on: node=N (needed),
// type=, text1=, text2=, text3=, version=, sub=, start=. Sets `error` on bad input.
InfoBlock ParseInfoKeys(const std::vector<std::string>& words, size_t from, std::string& error);

struct FoundInfoBlock {
  uint64_t address = 0;  // address units
  uint16_t infoType = 0;
  uint16_t size = 0;
};

// The information area [firstUnit, lastUnit] of a drive whose address unit is
// unitBytes bytes.
class InfoArea {
 public:
  InfoArea(uint64_t firstUnit, uint64_t lastUnit, uint32_t unitBytes)
      : first_(firstUnit), last_(lastUnit), unitBytes_(unitBytes) {}

  // The first block in a slot at or after `fromUnit` (rounded up to a slot)
  // whose type equals `infoType`; type 0 matches any.
  std::optional<FoundInfoBlock> Find(const DriveMemory& memory, uint64_t fromUnit, uint16_t infoType) const;
  // Start address of the first program node, if there is one.
  std::optional<uint32_t> ProgramStart(const DriveMemory& memory) const;

 private:
  uint64_t SlotUnits() const { return kInfoBlockBytes / unitBytes_; }

  uint64_t first_, last_;
  uint32_t unitBytes_;
};

}  // namespace drivesim
