#pragma once
// Intel HEX firmware files (record types 00 data, 01 end, 02 segment base,
// 04 linear base), read into byte-addressed pieces.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "TextUtil.h"

namespace drivesim {

struct HexPiece {
  uint64_t byteAddress = 0;
  Bytes data;
};

struct HexReadResult {
  std::vector<HexPiece> pieces;  // one per data record, in file order
  std::string error;             // empty on success
  int errorLine = 0;             // 1-based line of the error
};

// Reads the whole text; a file without an end record is an error, since a
// truncated firmware file must not pass as a complete one.
HexReadResult ReadIntelHex(std::string_view text);

}  // namespace drivesim
