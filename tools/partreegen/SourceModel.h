#pragma once
// What the sources of data/drive/ describe, as read (SourceReader) and then
// completed with levels, UPIDs and addresses (TreeBuilder).
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "ParamTypes.h"

namespace partreegen {

struct Where {
  std::string file;
  int line = 0;
  std::string Text() const { return line > 0 ? file + ":" + std::to_string(line) : file; }
};

// Every refusal names the source file and line: "FILE:LINE: message".
class SourceError : public std::runtime_error {
 public:
  SourceError(const Where& where, const std::string& message) : std::runtime_error(where.Text() + ": " + message) {}
};

struct Unit {
  int64_t uuid = 0;
  std::string name;
  struct System {
    std::string caption;
    double scale = 1.0, offset = 0.0;
  } si, metric, imperial;
  Where where;
};

struct VisibilityFlag {
  char type = 'B';                     // B set by parameters, C calculated, I imported
  std::string name;
  std::vector<std::string> equation;   // C: flag names and "!", "#", "&"
  Where where;
};

struct MessageEntry {
  int64_t value = 0;
  std::string caption;
};

struct MessageSource {
  int64_t sourceId = 0;
  std::string name, caption;
  bool check = false;                  // check (type 6) or radio (type 4) definitions
  std::vector<MessageEntry> entries;
  Where where;
};

struct DriveInfoItem {
  std::string name;
  int64_t id = 0;
};

struct Param {
  const ParamType* type = nullptr;
  std::string name, caption;
  int level = 1;                       // relative to the module
  Where where;
  std::map<std::string, std::string> attrs;  // key=value words of the line, as written
  int since = 0;                       // only in module outputs of this SubVersion or later

  // Filled by TreeBuilder.
  int64_t upid = -1;
  uint32_t ramAddress = 0, romAddress = 0;
  bool hasRam = false, hasRom = false;
  int ramBit = 0, romBit = 0, bitWidth = 0;
  int64_t defValue = 0, minValue = 0, maxValue = 0, childValue = 0;
  std::string defText;
  int maxSize = 0;
  int permission = 0x33;
  uint32_t appFlags = 0;
  uint16_t addrUsage = 0;
  int64_t unitId = 1;
  int64_t helpIndex = 0;
  std::string displayMode, useVFlag;
  std::vector<std::string> setVFlags;
  bool live = false;
};

struct Module {
  std::string name, type, variant;
  int version = 0, subVersion = 0;
  std::vector<int> laterSubVersions;   // further outputs with the `since=` parameters
  int64_t upidBase = 0;
  std::vector<std::pair<std::string, uint32_t>> appFlags;
  std::vector<Unit> units;
  std::vector<VisibilityFlag> flags;
  std::vector<MessageSource> messages;
  std::vector<DriveInfoItem> ports, motors;
  std::vector<Param> params;
  Where where;

  std::string FullName(int sub) const {
    return name + "_" + type + "_V" + std::to_string(version) + "S" + std::to_string(sub) +
           (variant.empty() ? "" : "_" + variant);
  }
};

struct AddressRange {
  uint32_t first = 0, last = 0;
  bool set = false;
};

// drive.pt: the simulator's own lines, the memory the generator fills, the
// firmware it writes.
struct DriveSource {
  std::vector<std::string> imageLines;  // copied into drivesim.img in order
  AddressRange paramRam, paramRom, stressRam, stressRom;
  std::string programName;
  uint32_t programStart = 0, programBytes = 0;
  uint32_t infoArea = 0;
  std::string firmwareName;
  std::vector<Module> modules;
  Where where;
};

}  // namespace partreegen
