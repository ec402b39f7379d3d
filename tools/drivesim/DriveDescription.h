#pragma once
// What the drive tells the program at login, and the address arithmetic that
// follows from it. Addresses on the wire count address units; the memory
// model stores bytes, one unit being WordSize / AddressStep bytes.
#include <array>
#include <cstdint>
#include <string>

#include "TextUtil.h"

namespace drivesim {

struct DriveDescription {
  uint8_t talkVersion = 0x20;
  uint8_t addressSize = 3;
  uint8_t wordSize = 2;
  uint8_t addressStep = 2;
  uint8_t maxMessage = 255;
  std::array<uint16_t, 4> infoWords{0x0001, 0x0102, 0, 0};
  uint32_t flashBase = 0x010000;
  std::string name = "TVK-SIM";

  uint32_t UnitBytes() const { return wordSize / addressStep; }
  uint64_t AddressLimit() const { return uint64_t{1} << (8 * addressSize); }  // first unit that does not fit
  // The body of the login answer: 01 00, the fields in wire order, the name zero-padded to 16 bytes.
  Bytes LoginAnswer() const;
  // Empty when the combination can be served, else why not.
  std::string Validate() const;
};

}  // namespace drivesim
