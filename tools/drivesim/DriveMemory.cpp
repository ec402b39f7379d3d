/*
 * Keeps the drive's address space as a vector of byte regions sorted by first byte, each region
 * holding its own content. RegionAt is a linear scan that every accessor starts from. Read and
 * Write walk across adjoining regions, while the flash and sector calls work inside the single
 * region holding their first byte. RestorePowerUpRam only has something to restore after
 * KeepPowerUpRam has run.
 */
#include "DriveMemory.h"

#include <algorithm>
#include <cstring>

namespace drivesim {

std::optional<RegionKind> ParseRegionKind(std::string_view text) {
  if (text == "ram") return RegionKind::Ram;
  if (text == "nvram") return RegionKind::Nvram;
  if (text == "flash") return RegionKind::Flash;
  if (text == "rom") return RegionKind::Rom;
  return std::nullopt;
}

std::string DriveMemory::AddRegion(std::string name, uint64_t firstByte, uint64_t endByte, RegionKind kind,
                                   uint64_t sectorBytes) {
  // Ranges are half-open, so [0,100) and [100,200) adjoin without overlapping; an empty or
  // reversed range is refused before the overlap scan.
  if (endByte <= firstByte) return "region " + name + " is empty";
  for (const auto& r : regions_) {
    if (firstByte < r.endByte && r.firstByte < endByte) return "region " + name + " overlaps region " + r.name;
  }
  MemoryRegion region;
  region.name = std::move(name);
  region.firstByte = firstByte;
  region.endByte = endByte;
  region.kind = kind;
  // Flash starts erased as 0xFF and everything else as zeros; only flash keeps a sector size.
  region.sectorBytes = kind == RegionKind::Flash ? sectorBytes : 0;
  region.bytes.assign(endByte - firstByte, kind == RegionKind::Flash ? 0xFF : 0x00);
  // Inserting before the first region that starts later keeps regions_ sorted by address.
  auto at = std::find_if(regions_.begin(), regions_.end(),
                         [&](const MemoryRegion& r) { return r.firstByte > firstByte; });
  regions_.insert(at, std::move(region));
  return {};
}

const MemoryRegion* DriveMemory::RegionAt(uint64_t byte) const {
  for (const auto& r : regions_) {
    if (byte >= r.firstByte && byte < r.endByte) return &r;
  }
  return nullptr;
}

MemoryRegion* DriveMemory::MutableRegionAt(uint64_t byte) {
  // Reuses the const lookup; the cast only drops the const that the call itself added.
  return const_cast<MemoryRegion*>(static_cast<const DriveMemory*>(this)->RegionAt(byte));
}

const MemoryRegion* DriveMemory::RegionHolding(uint64_t byte, uint64_t count) const {
  const MemoryRegion* r = RegionAt(byte);
  return r && r->Holds(byte, count) ? r : nullptr;
}

bool DriveMemory::IsMapped(uint64_t byte, uint64_t count) const {
  uint64_t at = byte;
  const uint64_t end = byte + count;
  if (end < byte) return false;
  while (at < end) {
    const MemoryRegion* r = RegionAt(at);
    if (!r) return false;
    // Jumps to the end of each region found, so adjoining regions pass and any gap fails; with
    // regions [0,100) and [100,200), the range 90..109 visits 90, then 100.
    at = r->endByte;
  }
  // With count 0 the loop is skipped, so only the byte itself must be mapped.
  return RegionAt(byte) != nullptr;
}

void DriveMemory::Read(uint64_t byte, std::span<uint8_t> out) const {
  size_t done = 0;
  while (done < out.size()) {
    const MemoryRegion* r = RegionAt(byte + done);
    const uint64_t offset = byte + done - r->firstByte;
    // Each copy stops at the current region's end, so a range over adjoining regions is read piece
    // by piece; the lookup is used unchecked, hence the mapped precondition.
    const size_t n = static_cast<size_t>(std::min<uint64_t>(out.size() - done, r->endByte - (byte + done)));
    std::memcpy(out.data() + done, r->bytes.data() + offset, n);
    done += n;
  }
}

Bytes DriveMemory::Read(uint64_t byte, uint64_t count) const {
  Bytes out(count);
  Read(byte, out);
  return out;
}

void DriveMemory::Write(uint64_t byte, std::span<const uint8_t> data) {
  size_t done = 0;
  while (done < data.size()) {
    MemoryRegion* r = MutableRegionAt(byte + done);
    const uint64_t offset = byte + done - r->firstByte;
    const size_t n = static_cast<size_t>(std::min<uint64_t>(data.size() - done, r->endByte - (byte + done)));
    std::memcpy(r->bytes.data() + offset, data.data() + done, n);
    done += n;
  }
}

std::optional<uint64_t> DriveMemory::FirstNotErased(uint64_t byte, uint64_t count) const {
  const MemoryRegion* r = RegionAt(byte);
  const uint64_t offset = byte - r->firstByte;
  for (uint64_t i = 0; i < count; ++i) {
    // The offset counts from the first byte's region, and the result is an absolute byte address.
    if (r->bytes[offset + i] != 0xFF) return byte + i;
  }
  return std::nullopt;
}

void DriveMemory::Program(uint64_t byte, std::span<const uint8_t> data, FlashMode mode) {
  MemoryRegion* r = MutableRegionAt(byte);
  uint8_t* target = r->bytes.data() + (byte - r->firstByte);
  // Strict and Overwrite both store the data unchanged here; only And merges it with the old
  // content.
  for (size_t i = 0; i < data.size(); ++i) {
    // NOR cells only go from 1 to 0 without an erase.
    target[i] = mode == FlashMode::And ? static_cast<uint8_t>(target[i] & data[i]) : data[i];
  }
}

uint64_t DriveMemory::EraseSectorAt(uint64_t byte) {
  MemoryRegion* r = MutableRegionAt(byte);
  const uint64_t sector = r->sectorBytes ? r->sectorBytes : r->endByte - r->firstByte;
  // Rounds down to the sector start: for a region at 0x1000 with 0x100-byte sectors, byte 0x1234
  // erases 0x1200..0x12FF; a short last sector is clipped to the region end.
  const uint64_t first = r->firstByte + (byte - r->firstByte) / sector * sector;
  const uint64_t end = std::min(first + sector, r->endByte);
  std::fill(r->bytes.begin() + static_cast<ptrdiff_t>(first - r->firstByte),
            r->bytes.begin() + static_cast<ptrdiff_t>(end - r->firstByte), uint8_t{0xFF});
  return first;
}

uint64_t DriveMemory::SectorNumberAt(uint64_t byte) const {
  const MemoryRegion* r = RegionAt(byte);
  const uint64_t sector = r->sectorBytes ? r->sectorBytes : r->endByte - r->firstByte;
  // Uses the same rounding, counted from 1, so 0x1234 in that example is sector 3.
  return (byte - r->firstByte) / sector + 1;
}

void DriveMemory::KeepPowerUpRam() {
  for (auto& r : regions_) {
    // Only RAM is snapshotted; the other kinds are left out of the power-up copy.
    if (r.kind == RegionKind::Ram) r.powerUp = r.bytes;
  }
}

void DriveMemory::RestorePowerUpRam() {
  for (auto& r : regions_) {
    // The size check skips regions that were never snapshotted, because their powerUp is still
    // empty.
    if (r.kind == RegionKind::Ram && r.powerUp.size() == r.bytes.size()) r.bytes = r.powerUp;
  }
}

}  // namespace drivesim
