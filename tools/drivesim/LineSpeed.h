#pragma once
#include <cstdint>
#include <optional>

namespace drivesim {

// The output speed configured on a serial line (a pty keeps what was set).
std::optional<uint32_t> ReadLineSpeed(int fd);

}  // namespace drivesim
