#pragma once
// A strict Intel HEX reader for the tests: upper-case digits, CR LF line
// ends, record types 00, 01 and 04 only, checksums, one end record last.
// Independent of the generator's writer, so the two cannot share a mistake.
#include <cstdint>
#include <map>
#include <string>

namespace hexcheck {

// "" when the text is good (bytes filled by address), else what is wrong.
inline std::string Read(const std::string& text, std::map<uint32_t, uint8_t>& bytes) {
  bytes.clear();
  uint32_t upper = 0;
  size_t at = 0;
  int line = 0;
  bool ended = false;
  auto digit = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1; };
  while (at < text.size()) {
    ++line;
    const size_t end = text.find("\r\n", at);
    if (end == std::string::npos) return "line " + std::to_string(line) + ": no CR LF";
    const std::string record = text.substr(at, end - at);
    at = end + 2;
    if (ended) return "line " + std::to_string(line) + ": after the end record";
    if (record.size() < 11 || record[0] != ':' || record.size() % 2 == 0)
      return "line " + std::to_string(line) + ": malformed";
    std::string raw;
    for (size_t i = 1; i < record.size(); i += 2) {
      const int hi = digit(record[i]), lo = digit(record[i + 1]);
      if (hi < 0 || lo < 0) return "line " + std::to_string(line) + ": not upper-case hex";
      raw += static_cast<char>(hi * 16 + lo);
    }
    unsigned sum = 0;
    for (char c : raw) sum += static_cast<uint8_t>(c);
    if (sum % 256 != 0) return "line " + std::to_string(line) + ": checksum";
    const auto b = [&](size_t i) { return static_cast<uint8_t>(raw[i]); };
    const size_t count = b(0);
    if (raw.size() != count + 5) return "line " + std::to_string(line) + ": length";
    const uint32_t address = b(1) << 8 | b(2);
    switch (b(3)) {
      case 0x00:
        for (size_t i = 0; i < count; ++i) bytes[(upper << 16) + address + i] = b(4 + i);
        break;
      case 0x01:
        ended = true;
        break;
      case 0x04:
        if (count != 2) return "line " + std::to_string(line) + ": 04 needs two bytes";
        upper = b(4) << 8 | b(5);
        break;
      default:
        return "line " + std::to_string(line) + ": record type " + std::to_string(b(3));
    }
  }
  return ended ? "" : "no end record";
}

}  // namespace hexcheck
