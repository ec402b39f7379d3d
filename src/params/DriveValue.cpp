/*
 * Turns a parameter's description keys into drive addresses, builds the byte payloads of the read
 * and write commands, and takes read answers back into the value. A parameter calls ReadKeys once
 * when it is built, ReadPayload or WritePayload before a transfer, TakeAnswer on the answer bytes,
 * and Commit to move New into Current. Integers travel low byte first in Size bytes, and strings
 * travel as raw text.
 */
#include "params/DriveValue.h"

#include "params/IntegerText.h"
#include "params/Parameter.h"
#include "script/Composite.h"

namespace {

uint32_t Address(const TSLNamedCollection& d, const char* key) {
  return static_cast<uint32_t>(d.GetIntegerWithName(key));
}

// The selector byte comes first, then the UPID's low two bytes, low byte first: selector 1 and
// UPID 0x1234 give the bytes 01 34 12.
std::string Head(uint8_t selector, int64_t upid) {
  std::string payload(1, static_cast<char>(selector));
  payload += static_cast<char>(upid & 0xFF);
  payload += static_cast<char>((upid >> 8) & 0xFF);
  return payload;
}

}  // namespace

void TDriveValue::ReadKeys(const TSLNamedCollection& description, bool bitAddresses) {
  UPID = description.GetIntegerWithName("UPID");
  RomAddress = Address(description, "RomAddress");
  RamAddress = Address(description, "RamAddress");
  if (bitAddresses) {
    RomBitAddress = Address(description, "RomBitAddr");
    RamBitAddress = Address(description, "RamBitAddr");
  }
}

std::string TDriveValue::ReadPayload(uint16_t addrUsage) const {
  // A negative UPID, such as the default -1, means there is no drive value, so nothing is sent.
  if (UPID < 0) return {};
  // With both read bits the RAM copy is the one the drive works with.
  if ((addrUsage & addrusage::kReadRam) != 0) return Head(0x01, UPID);
  if ((addrUsage & addrusage::kReadRom) != 0) return Head(0x00, UPID);
  return {};
}

std::string TDriveValue::WritePayload(uint16_t addrUsage) const {
  if (UPID < 0) return {};
  const bool ram = (addrUsage & addrusage::kWriteRam) != 0;
  const bool rom = (addrUsage & addrusage::kWriteRom) != 0;
  if (!ram && !rom) return {};
  // Selector 2 writes both RAM and ROM, 1 writes RAM only, and 0 writes ROM only.
  std::string payload = Head(ram && rom ? 0x02 : ram ? 0x01 : 0x00, UPID);
  if (IsString()) {
    payload += NewText.substr(0, kMaxString);
  } else {
    const auto pattern = static_cast<uint64_t>(New);
    // New = -2 in a 2-byte value gives the bytes FE FF.
    for (size_t i = 0; i < size_; ++i) payload += static_cast<char>((pattern >> (8 * i)) & 0xFF);
  }
  return payload;
}

bool TDriveValue::TakeAnswer(std::string_view bytes) {
  if (IsString()) {
    // The text stops at the first NUL; without one, the whole answer is taken and cut to 31 bytes.
    bytes = bytes.substr(0, bytes.find('\0'));
    NewText = std::string(bytes.substr(0, kMaxString));
    return true;
  }
  if (bytes.size() < size_) return false;
  uint64_t pattern = 0;
  for (size_t i = 0; i < size_; ++i) pattern |= uint64_t{static_cast<uint8_t>(bytes[i])} << (8 * i);
  New = SignExtend(pattern, size_, signed_);
  return true;
}

bool TDriveValue::Commit() {
  // The comparison is made before the copy, because afterwards the two always match.
  const bool changed = IsString() ? CurrentText != NewText : Current != New;
  Current = New;
  CurrentText = NewText;
  return changed;
}
