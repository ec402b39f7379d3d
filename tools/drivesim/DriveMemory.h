#pragma once
// The drive's memory: named regions of RAM, non-volatile RAM, flash and ROM,
// stored byte-addressed. This class knows bytes and regions only; which
// command may touch which kind, and what a live signal shows, is decided by
// the drive above it.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "DriveOptions.h"
#include "TextUtil.h"

namespace drivesim {

enum class RegionKind { Ram, Nvram, Flash, Rom };

std::optional<RegionKind> ParseRegionKind(std::string_view text);

struct MemoryRegion {
  std::string name;
  uint64_t firstByte = 0;
  uint64_t endByte = 0;  // one past the last byte
  RegionKind kind = RegionKind::Ram;
  uint64_t sectorBytes = 0;  // flash erase unit; 0 = the whole region
  Bytes bytes;
  Bytes powerUp;  // RAM content at power-up, restored by a reset

  bool Holds(uint64_t first, uint64_t count) const {
    return first >= firstByte && first < endByte && count <= endByte - first;
  }
  bool Writable() const { return kind == RegionKind::Ram || kind == RegionKind::Nvram; }
};

class DriveMemory {
 public:
  // Regions must not overlap; a new region starts erased (flash) or zeroed.
  // Returns an error text instead of adding an overlapping or empty region.
  std::string AddRegion(std::string name, uint64_t firstByte, uint64_t endByte, RegionKind kind,
                        uint64_t sectorBytes);

  const MemoryRegion* RegionAt(uint64_t byte) const;
  // The one region holding the whole range, or null.
  const MemoryRegion* RegionHolding(uint64_t byte, uint64_t count) const;
  // Every byte of the range belongs to some region (regions may adjoin).
  bool IsMapped(uint64_t byte, uint64_t count) const;

  // Raw access; the range must be mapped. Writes ignore the region kind.
  void Read(uint64_t byte, std::span<uint8_t> out) const;
  Bytes Read(uint64_t byte, uint64_t count) const;
  void Write(uint64_t byte, std::span<const uint8_t> data);

  // Flash programming with the given semantics; the range lies in one flash
  // region. Returns the first byte that was not erased before, if any.
  std::optional<uint64_t> FirstNotErased(uint64_t byte, uint64_t count) const;
  void Program(uint64_t byte, std::span<const uint8_t> data, FlashMode mode);
  // Erases the sector that holds `byte` (a flash byte); returns its first byte.
  uint64_t EraseSectorAt(uint64_t byte);
  // 1-based number of that sector within its region.
  uint64_t SectorNumberAt(uint64_t byte) const;

  // Takes the current RAM content as the power-up content.
  void KeepPowerUpRam();
  void RestorePowerUpRam();

  const std::vector<MemoryRegion>& Regions() const { return regions_; }

 private:
  MemoryRegion* MutableRegionAt(uint64_t byte);

  std::vector<MemoryRegion> regions_;  // ordered by address
};

}  // namespace drivesim
