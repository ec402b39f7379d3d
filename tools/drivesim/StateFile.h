#pragma once
// The state file keeps what survives a power cycle: the flash and nvram
// regions. It is written in the image file's own `fill ADDR HEX` form
// (addresses in address units), so it can be read and diffed as text.
#include <string>

namespace drivesim {

class Drive;

// Both return an error text, empty on success.
std::string SaveDriveState(const Drive& drive, const std::string& path);
std::string LoadDriveState(Drive& drive, const std::string& path);

}  // namespace drivesim
