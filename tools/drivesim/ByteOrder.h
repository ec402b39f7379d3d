/*
 * Reads and writes unsigned integers of a given byte width, least significant byte first. GetLe
 * and SetLe work at an offset inside existing bytes, while PutLe appends to a growing vector.
 */
#pragma once
// Little-endian integers of 1 to 8 bytes, the drive's only byte order.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace drivesim {

inline uint64_t GetLe(std::span<const uint8_t> bytes, size_t offset, size_t width) {
  uint64_t v = 0;
  // Example: bytes 34 12 at offset 0 with width 2 give 0x1234.
  for (size_t i = 0; i < width; ++i) v |= static_cast<uint64_t>(bytes[offset + i]) << (8 * i);
  return v;
}

inline void PutLe(std::vector<uint8_t>& out, uint64_t value, size_t width) {
  for (size_t i = 0; i < width; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

inline void SetLe(std::span<uint8_t> bytes, size_t offset, uint64_t value, size_t width) {
  for (size_t i = 0; i < width; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace drivesim
