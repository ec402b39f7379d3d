#pragma once
// drivesim.img for the generated drive: the simulator's own lines of
// drive.pt, the stress regions when asked, the firmware with program bytes
// and information blocks, and one `param` line per parameter of the modules
// as the drive carries them.
#include <string>

#include "SourceModel.h"

namespace partreegen {

std::string DriveImageText(const DriveSource& drive, bool stress);

// The test kit's table of the same parameters (tab-separated, one header
// line): name, UPID, type, addresses, default, limits, the default's text
// in the HEX, DEC and BIN display modes and its scaled value per unit system.
std::string ExpectedParametersTsv(const DriveSource& drive);
// The modules in the order of their information blocks, with full names.
std::string ExpectedModulesTsv(const DriveSource& drive);

// "$" and 2 × size upper-case hex digits; "%d"; 8 × size binary digits.
std::string HexText(int64_t value, int size);
std::string BinText(int64_t value, int size);

}  // namespace partreegen
