/*
 * Reads Intel HEX text line by line into data pieces with absolute byte addresses. Each record is
 * decoded from hex and its byte count and checksum are checked. A data record's 16-bit offset is
 * added to the base set by the latest 02 or 04 record. Any error drops every piece collected so
 * far and reports the 1-based line.
 */
#include "IntelHexReader.h"

namespace drivesim {

HexReadResult ReadIntelHex(std::string_view text) {
  HexReadResult result;
  uint64_t base = 0;
  bool ended = false;
  int lineNumber = 0;
  // Clearing the pieces means a failed read never returns partial data.
  auto fail = [&](std::string message) {
    result.error = std::move(message);
    result.errorLine = lineNumber;
    result.pieces.clear();
    return result;
  };
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t eol = text.find('\n', pos);
    std::string_view line = text.substr(pos, eol == std::string_view::npos ? std::string_view::npos : eol - pos);
    pos = eol == std::string_view::npos ? text.size() : eol + 1;
    ++lineNumber;
    // Trailing CR, spaces and tabs are stripped, so CRLF files parse. Blank lines are skipped even
    // after the end record.
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
      line.remove_suffix(1);
    if (line.empty()) continue;
    if (ended) return fail("data after the end record");
    if (line[0] != ':') return fail("record does not start with ':'");
    auto bytes = ParseHexBytes(line.substr(1));
    // The minimum is 5 bytes: the count, two offset bytes, the type and the checksum.
    if (!bytes || bytes->size() < 5) return fail("malformed record");
    const Bytes& r = *bytes;
    const size_t count = r[0];
    if (r.size() != count + 5) return fail("record length does not match its byte count");
    uint8_t sum = 0;
    // All bytes, checksum included, must sum to 0 modulo 256. For example, 00 00 00 01 FF sums to
    // 0x100, which is 0.
    for (uint8_t b : r) sum = static_cast<uint8_t>(sum + b);
    if (sum != 0) return fail("record checksum error");
    const uint64_t offset = (uint64_t{r[1]} << 8) | r[2];
    const uint8_t type = r[3];
    switch (type) {
      case 0x00:
        result.pieces.push_back(
            {base + offset, Bytes(r.begin() + 4, r.begin() + 4 + static_cast<ptrdiff_t>(count))});
        break;
      case 0x01:
        ended = true;
        break;
      case 0x02:
        if (count != 2) return fail("segment address record needs 2 bytes");
        // A segment base is the value times 16, so 0x1234 becomes 0x12340.
        base = ((uint64_t{r[4]} << 8) | r[5]) << 4;
        break;
      case 0x04:
        if (count != 2) return fail("linear address record needs 2 bytes");
        // A linear base supplies the upper 16 bits, so 0x0001 becomes 0x10000.
        base = ((uint64_t{r[4]} << 8) | r[5]) << 16;
        break;
      default:
        return fail("unsupported record type " + HexNumber(type, 2));
    }
  }
  if (!ended) return fail("no end record");
  return result;
}

}  // namespace drivesim
