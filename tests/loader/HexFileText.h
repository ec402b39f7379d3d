#pragma once
// Intel HEX text as the strict reader takes it (upper-case digits, CR LF,
// record types 04, 00 and 01), made by tests and benchmarks.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace loadertest {

// One record line with its checksum and CR LF.
inline std::string HexRecord(uint8_t type, uint16_t address, const std::vector<uint8_t>& data) {
  char text[16];
  std::string line = ":";
  uint32_t sum = static_cast<uint32_t>(data.size()) + (address >> 8) + (address & 0xFF) + type;
  std::snprintf(text, sizeof text, "%02X%04X%02X", static_cast<unsigned>(data.size()), address, type);
  line += text;
  for (uint8_t b : data) {
    std::snprintf(text, sizeof text, "%02X", b);
    line += text;
    sum += b;
  }
  std::snprintf(text, sizeof text, "%02X\r\n", (0x100 - (sum & 0xFF)) & 0xFF);
  return line + text;
}
inline std::string UpperAddress(uint16_t upper) { return HexRecord(4, 0, {uint8_t(upper >> 8), uint8_t(upper)}); }
inline std::string EndRecord() { return HexRecord(1, 0, {}); }

// count bytes of a pattern that differs from address to address.
inline std::vector<uint8_t> Pattern(uint32_t count, uint32_t seed) {
  std::vector<uint8_t> bytes(count);
  for (uint32_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>((i * 7 + seed * 13 + (i >> 8)) & 0xFF);
  return bytes;
}

// Data records of 16 bytes for bytes from the 16-bit address on.
inline std::string DataRecords(uint16_t address, const std::vector<uint8_t>& bytes) {
  std::string text;
  for (size_t at = 0; at < bytes.size(); at += 16) {
    const size_t n = std::min<size_t>(16, bytes.size() - at);
    text += HexRecord(0, static_cast<uint16_t>(address + at),
                      std::vector<uint8_t>(bytes.begin() + at, bytes.begin() + at + n));
  }
  return text;
}

}  // namespace loadertest
