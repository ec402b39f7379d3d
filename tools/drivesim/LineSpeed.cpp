// Kept apart: the kernel's termios2 header cannot share a file with <termios.h>.
// termios2 reports the speed as a number, also for rates outside the B… table
// that the program sets with BOTHER.
#include "LineSpeed.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cstdint>
#include <optional>

namespace drivesim {

std::optional<uint32_t> ReadLineSpeed(int fd) {
  struct termios2 t {};
  if (ioctl(fd, TCGETS2, &t) != 0) return std::nullopt;
  return t.c_ospeed;
}

}  // namespace drivesim
