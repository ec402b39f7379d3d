#pragma once
// The drive's parameters (talk commands 0x88 and 0x89): each value lives in
// drive memory at its RAM and ROM addresses, so a parameter read and a memory
// read of the same address always agree. Limits, read-only and while-running
// rules are checked here; every accepted write leaves a message record.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "TextUtil.h"

namespace drivesim {

class Drive;

enum class ParamKind { U16, S16, U32, S32, U48, S48, Bool16, String, Dir16, Bits16 };

std::optional<ParamKind> ParseParamKind(std::string_view text);

struct ParameterDef {
  uint16_t upid = 0;
  ParamKind kind = ParamKind::U16;
  std::optional<uint64_t> ramUnit, romUnit;  // address units; a copy may be absent
  std::optional<uint32_t> ramBit, romBit;    // Bool16 / Bits16: bit offset from the address
  uint32_t width = 1;                        // Bits16: bits in the field
  int64_t def = 0;
  std::string defText;  // String
  std::optional<int64_t> min, max;
  uint32_t maxSize = 0;  // String
  uint32_t instance = 0;
  bool readOnly = false;
  bool writableWhileRunning = false;
  std::string name;

  // Bytes of the value on the wire.
  size_t Size() const;
};

// Selectors of 0x88/0x89.
enum class ParamCopy : uint8_t { Rom = 0, Ram = 1, Both = 2 };

class ParameterTable {
 public:
  explicit ParameterTable(Drive& drive) : drive_(drive) {}

  // Returns an error text (an address not mapped, a default that does not fit)
  // and adds nothing in that case. A later definition of a UPID replaces it.
  std::string Add(const ParameterDef& def);
  const ParameterDef* Find(uint16_t upid) const;
  const std::vector<ParameterDef>& All() const { return params_; }

  // Both copies hold the defaults (power-up).
  void WriteDefaults();
  // RAM := ROM for every parameter that has both (reset, state file loaded).
  void RamFromRom();

  // 0x88: the full answer, refusal included.
  Bytes Read(const Bytes& request);
  // 0x89 parameter write: the status byte; 0 = accepted and nothing changed yet.
  uint8_t CheckWrite(const Bytes& request) const;
  // Applies a checked write and records message ID 5.
  void Write(const Bytes& request);
  // Whether the write (checked) touches a ROM copy, and so answers pending.
  static bool TouchesRom(const Bytes& request) { return request[1] != static_cast<uint8_t>(ParamCopy::Ram); }
  // 0x89 instance command (sub 6, 8, 9): the full answer.
  Bytes Instance(const Bytes& request);

  // Control socket: "ram=V rom=V" (decimal numbers, strings as they are) for
  // the copies the parameter has, or a value set without the drive's rules
  // (still within the value's size). Return an error text.
  std::string ValueText(uint16_t upid, std::string& out);
  std::string SetValue(uint16_t upid, ParamCopy copy, const std::string& valueText);

 private:
  Bytes ReadCopy(const ParameterDef& p, bool rom);
  void WriteCopy(const ParameterDef& p, bool rom, const Bytes& value);
  // The value bytes for a number, checked against the value's size.
  std::optional<Bytes> Encode(const ParameterDef& p, int64_t value) const;

  Drive& drive_;
  std::vector<ParameterDef> params_;
};

}  // namespace drivesim
