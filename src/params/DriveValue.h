#pragma once
// The value a parameter keeps in the drive under its UPID: its current and
// new value, and the payloads of the parameter read and write commands.
// Integers are held sign-extended; strings as text of at most 31 bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class TSLNamedCollection;

class TDriveValue {
 public:
  static constexpr size_t kMaxString = 31;

  // size: bytes on the wire (2, 4 or 6); 0 for a string.
  TDriveValue(size_t size, bool isSigned) : size_(size), signed_(isSigned) {}

  // "UPID", "RomAddress", "RamAddress"; the bit addresses where asked.
  void ReadKeys(const TSLNamedCollection& description, bool bitAddresses);

  // The selector byte and UPID, and for a write the new value; "" when
  // the usage has no read (write) bit, so there is nothing to send.
  std::string ReadPayload(uint16_t addrUsage) const;
  std::string WritePayload(uint16_t addrUsage) const;
  // The bytes after command and status of a read answer into the new
  // value; false when they are too few for the value.
  bool TakeAnswer(std::string_view bytes);
  // New into current; true when that changed the value.
  bool Commit();

  int64_t Current = 0;
  int64_t New = 0;
  std::string CurrentText;
  std::string NewText;

  int64_t UPID = -1;
  uint32_t RomAddress = 0;
  uint32_t RamAddress = 0;
  uint32_t RomBitAddress = 0;
  uint32_t RamBitAddress = 0;
  size_t MaxSize = kMaxString;

  size_t Size() const { return size_; }
  bool IsString() const { return size_ == 0; }
  bool IsSigned() const { return signed_; }

 private:
  size_t size_;
  bool signed_;
};
