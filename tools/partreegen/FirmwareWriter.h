#pragma once
// The drive's firmware as the loader and the simulator read it: program
// bytes and the information blocks that name the program and the modules,
// written as Intel HEX (upper-case digits, CR LF, records 04, 00, 01).
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "SourceModel.h"

namespace partreegen {

using Bytes = std::vector<uint8_t>;

struct Segment {
  uint32_t address = 0;
  Bytes data;
};

std::string IntelHex(const std::vector<Segment>& segments);

// The 64-byte information blocks: the program node first, then one per
// module with its SubVersion taken from `subs` (module name → SubVersion)
// when listed there.
Segment InfoBlocks(const DriveSource& drive, const std::map<std::string, int>& subs = {});
// The deterministic program bytes at the program's start address.
Segment ProgramBytes(const DriveSource& drive);

// File name (relative to Firmware/) → content: one .h86 per SubVersion of the
// module that has later ones, and the .gr2 group of the default firmware as
// a program part and an information part.
std::map<std::string, std::string> FirmwareFiles(const DriveSource& drive);
// The .h86 of the default drive, relative to the image ("Firmware/...").
std::string DefaultFirmwarePath(const DriveSource& drive);

}  // namespace partreegen
