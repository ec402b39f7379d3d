/*
 * Holds parameter definitions keyed by UPID and maps each one to a RAM copy, a ROM copy or both in
 * drive memory. Read, CheckWrite, Write and Instance answer the talk requests. Write trusts that
 * CheckWrite returned kDone for the same request, since it does no checking itself. Encode turns
 * numbers into bytes after a range check for the kind. Bit kinds that have a bit position live
 * inside shared bytes and are updated by read-modify-write. ValueText and SetValue serve the
 * control socket.
 */
#include "ParameterTable.h"

#include <algorithm>

#include "ByteOrder.h"
#include "Drive.h"

namespace drivesim {

namespace {

constexpr size_t kHeader = 4;  // command, selector, UPID low, UPID high

bool IsSigned(ParamKind k) { return k == ParamKind::S16 || k == ParamKind::S32 || k == ParamKind::S48; }
bool IsBitKind(const ParameterDef& p) { return p.kind == ParamKind::Bool16 || p.kind == ParamKind::Bits16; }

// Flipping the sign bit and subtracting it extends the sign. For example, raw 0xFFFE over 2 bytes:
// (0x7FFE - 0x8000) wraps to -2.
int64_t SignExtend(uint64_t raw, size_t bytes) {
  const unsigned bits = static_cast<unsigned>(bytes * 8);
  if (bits >= 64) return static_cast<int64_t>(raw);
  const uint64_t sign = uint64_t{1} << (bits - 1);
  return static_cast<int64_t>((raw ^ sign) - sign);
}

uint16_t UpidOf(const Bytes& r) { return static_cast<uint16_t>(GetLe(r, 2, 2)); }

Bytes Answer(uint8_t command, uint8_t statusByte, const Bytes& data = {}) {
  Bytes out(2 + data.size());
  out[0] = command;
  out[1] = statusByte;
  std::copy(data.begin(), data.end(), out.begin() + 2);
  return out;
}

}  // namespace

std::optional<ParamKind> ParseParamKind(std::string_view text) {
  static const std::pair<std::string_view, ParamKind> kKinds[] = {
      {"u16", ParamKind::U16},       {"s16", ParamKind::S16},       {"u32", ParamKind::U32},
      {"s32", ParamKind::S32},       {"u48", ParamKind::U48},       {"s48", ParamKind::S48},
      {"bool16", ParamKind::Bool16}, {"string", ParamKind::String}, {"dir16", ParamKind::Dir16},
      {"bits16", ParamKind::Bits16}};
  for (const auto& [name, kind] : kKinds)
    if (name == text) return kind;
  return std::nullopt;
}

// The default case covers every 16-bit kind, including Bool16, Dir16 and Bits16. For a string,
// Size is maxSize.
size_t ParameterDef::Size() const {
  switch (kind) {
    case ParamKind::U32:
    case ParamKind::S32:
      return 4;
    case ParamKind::U48:
    case ParamKind::S48:
      return 6;
    case ParamKind::String:
      return maxSize;
    default:
      return 2;
  }
}

std::optional<Bytes> ParameterTable::Encode(const ParameterDef& p, int64_t value) const {
  const size_t size = p.Size();
  // Ranges: Bool16 takes 0 or 1, and Bits16 takes 0 to 2^width-1. A signed kind of n bytes takes
  // -2^(8n-1) to 2^(8n-1)-1, so s16 is -32768..32767. An unsigned kind takes 0 to 2^(8n)-1.
  if (p.kind == ParamKind::Bool16) {
    if (value != 0 && value != 1) return std::nullopt;
  } else if (p.kind == ParamKind::Bits16) {
    if (value < 0 || (p.width < 63 && value >= (int64_t{1} << p.width))) return std::nullopt;
  } else if (IsSigned(p.kind)) {
    const int64_t limit = int64_t{1} << (size * 8 - 1);
    if (value < -limit || value >= limit) return std::nullopt;
  } else if (value < 0 || value >= (int64_t{1} << (size * 8))) {
    return std::nullopt;
  }
  Bytes out;
  PutLe(out, static_cast<uint64_t>(value), size);
  return out;
}

std::string ParameterTable::Add(const ParameterDef& def) {
  if (!def.ramUnit && !def.romUnit) return "parameter has neither a RAM nor a ROM address";
  if (def.kind == ParamKind::String && (def.maxSize == 0 || def.maxSize > 31)) return "maxsize must be 1..31";
  if (def.kind == ParamKind::Bits16 && (def.width == 0 || def.width > 16)) return "width must be 1..16";
  for (const bool rom : {false, true}) {
    const std::optional<uint64_t> unit = rom ? def.romUnit : def.ramUnit;
    const std::optional<uint32_t> bit = rom ? def.romBit : def.ramBit;
    if (!unit) continue;
    // A bit field spans (bit + width + 7) / 8 bytes. For example, bit 6 with width 4 spans 2
    // bytes. Kinds without a bit position use Size().
    const size_t bytes = IsBitKind(def) && bit
                             ? (*bit + (def.kind == ParamKind::Bits16 ? def.width : 1) + 7) / 8
                             : def.Size();
    if (!drive_.Memory().IsMapped(drive_.ByteOf(*unit), bytes)) return "parameter address is not mapped";
  }
  if (def.kind == ParamKind::String) {
    if (def.defText.size() > def.maxSize) return "default text is longer than maxsize";
  } else if (!Encode(def, def.def)) {
    return "default does not fit the parameter's kind";
  }
  for (auto& existing : params_) {
    // A second definition with the same UPID replaces the first, keeping its place in the list.
    if (existing.upid == def.upid) {
      existing = def;
      return {};
    }
  }
  params_.push_back(def);
  return {};
}

// Returns a pointer into params_. A later Add that appends a parameter may make earlier pointers
// invalid.
const ParameterDef* ParameterTable::Find(uint16_t upid) const {
  for (const auto& p : params_)
    if (p.upid == upid) return &p;
  return nullptr;
}

Bytes ParameterTable::ReadCopy(const ParameterDef& p, bool rom) {
  const uint64_t byte = drive_.ByteOf(rom ? *p.romUnit : *p.ramUnit);
  const std::optional<uint32_t> bit = rom ? p.romBit : p.ramBit;
  Bytes out;
  if (IsBitKind(p) && bit) {
    const uint32_t width = p.kind == ParamKind::Bits16 ? p.width : 1;
    const Bytes raw = drive_.ReadMemory(byte, (*bit + width + 7) / 8);
    // Shifts the field down to bit 0 and masks `width` bits. The result is returned as a 2-byte
    // value.
    const uint64_t value = (GetLe(raw, 0, raw.size()) >> *bit) & ((uint64_t{1} << width) - 1);
    PutLe(out, value, 2);
    return out;
  }
  out = drive_.ReadMemory(byte, p.Size());
  // For Bool16 without a bit position, any non-zero word reads back as 1.
  if (p.kind == ParamKind::Bool16) out = {static_cast<uint8_t>(GetLe(out, 0, 2) != 0), 0};
  return out;
}

void ParameterTable::WriteCopy(const ParameterDef& p, bool rom, const Bytes& value) {
  const uint64_t byte = drive_.ByteOf(rom ? *p.romUnit : *p.ramUnit);
  const std::optional<uint32_t> bit = rom ? p.romBit : p.ramBit;
  if (IsBitKind(p) && bit) {
    const uint32_t width = p.kind == ParamKind::Bits16 ? p.width : 1;
    const size_t bytes = (*bit + width + 7) / 8;
    Bytes raw = drive_.ReadMemory(byte, bytes);
    // Only the field's bits are replaced; neighbouring bits are kept. For example, bit 3 with
    // width 2 gives mask 0x18.
    const uint64_t mask = ((uint64_t{1} << width) - 1) << *bit;
    uint64_t field = GetLe(value, 0, 2);
    if (p.kind == ParamKind::Bool16) field = field != 0;
    const uint64_t word = (GetLe(raw, 0, bytes) & ~mask) | ((field << *bit) & mask);
    SetLe(raw, 0, word, bytes);
    drive_.Poke(byte, raw);
    return;
  }
  Bytes padded = value;
  // Values are zero-padded to Size(). A string shorter than maxSize therefore leaves zero bytes
  // after its text.
  padded.resize(p.Size(), 0);
  drive_.Poke(byte, padded);
}

void ParameterTable::WriteDefaults() {
  for (const auto& p : params_) {
    Bytes value;
    if (p.kind == ParamKind::String) {
      value.assign(p.defText.begin(), p.defText.end());
    } else {
      value = *Encode(p, p.def);
    }
    if (p.ramUnit) WriteCopy(p, false, value);
    if (p.romUnit) WriteCopy(p, true, value);
  }
}

void ParameterTable::RamFromRom() {
  // Touches only parameters that have both copies.
  for (const auto& p : params_)
    if (p.ramUnit && p.romUnit) WriteCopy(p, false, ReadCopy(p, true));
}

Bytes ParameterTable::Read(const Bytes& r) {
  if (r.size() != kHeader) return Answer(r[0], status::kBadLength);
  const ParameterDef* p = Find(UpidOf(r));
  if (!p) return Answer(r[0], status::kUnknownUpid);
  // Selectors above 1 are refused. The selector equal to ParamCopy::Rom picks the ROM copy, and
  // the other picks RAM.
  if (r[1] > 1) return Answer(r[0], status::kBadSelector);
  const bool rom = r[1] == static_cast<uint8_t>(ParamCopy::Rom);
  // A copy the parameter does not have (a live value has no ROM copy) is no
  // place to read from.
  if (!(rom ? p->romUnit : p->ramUnit)) return Answer(r[0], status::kBadSelector);
  return Answer(r[0], status::kDone, ReadCopy(*p, rom));
}

uint8_t ParameterTable::CheckWrite(const Bytes& r) const {
  if (r.size() < kHeader) return status::kBadLength;
  const ParameterDef* p = Find(UpidOf(r));
  if (!p) return status::kUnknownUpid;
  const size_t valueBytes = r.size() - kHeader;
  // A string may carry fewer bytes than maxSize. Every other kind must carry exactly Size() bytes.
  if (p->kind == ParamKind::String ? valueBytes > p->maxSize : valueBytes != p->Size()) return status::kBadLength;
  // A selector that is neither Ram nor Rom passes this check. Write then updates every copy the
  // parameter has.
  const auto copy = static_cast<ParamCopy>(r[1]);
  if ((copy == ParamCopy::Rom && !p->romUnit) || (copy == ParamCopy::Ram && !p->ramUnit)) {
    return status::kBadSelector;
  }
  if (p->readOnly) return status::kWriteNotAllowed;
  // The checks run in a fixed order, so a request that breaks several rules gets the status of the
  // first one.
  if (drive_.IsRunning() && !p->writableWhileRunning && drive_.Options().refuseWhileRunning) return status::kNotNow;
  if (p->kind != ParamKind::String) {
    const uint64_t raw = GetLe(r, kHeader, valueBytes);
    // The value is sign-extended from the width actually sent. min/max are checked before the
    // kind's own range.
    const int64_t value = IsSigned(p->kind) ? SignExtend(raw, valueBytes) : static_cast<int64_t>(raw);
    if ((p->min && value < *p->min) || (p->max && value > *p->max)) return status::kOutOfLimits;
    if (!Encode(*p, value)) return status::kOutOfLimits;
  }
  return status::kDone;
}

void ParameterTable::Write(const Bytes& r) {
  const ParameterDef* p = Find(UpidOf(r));
  const Bytes value(r.begin() + kHeader, r.end());
  const auto copy = static_cast<ParamCopy>(r[1]);
  if (copy != ParamCopy::Rom && p->ramUnit) WriteCopy(*p, false, value);
  if (copy != ParamCopy::Ram && p->romUnit) WriteCopy(*p, true, value);
  // Logs message ID 5 with the UPID as the value, and the UPID and selector in the extension
  // words.
  drive_.RecordMessage(5, p->upid, {p->upid, r[1], 0, 0});
}

Bytes ParameterTable::Instance(const Bytes& r) {
  if (r.size() != 3) return Answer(r[0], status::kBadLength);
  const uint8_t sub = r[1];
  // Only sub-commands 6, 8 and 9 are accepted, and the instance index must be below the configured
  // count.
  if ((sub != 6 && sub != 8 && sub != 9) || r[2] >= drive_.Options().instances) {
    return Answer(r[0], status::kBadSelector);
  }
  for (const auto& p : params_) {
    if (p.instance != r[2]) continue;
    Bytes value;
    // Sub 8 loads defaults, while 6 and 9 load zeros. Only 9 also writes the ROM copy.
    if (sub == 8) {
      if (p.kind == ParamKind::String) {
        value.assign(p.defText.begin(), p.defText.end());
      } else {
        value = *Encode(p, p.def);
      }
    } else {
      value.assign(p.Size(), 0);
    }
    if (p.ramUnit) WriteCopy(p, false, value);
    if (sub == 9 && p.romUnit) WriteCopy(p, true, value);
  }
  return Answer(r[0], status::kDone);
}

std::string ParameterTable::ValueText(uint16_t upid, std::string& out) {
  const ParameterDef* p = Find(upid);
  if (!p) return "unknown UPID";
  out.clear();
  for (const bool rom : {false, true}) {
    if (!(rom ? p->romUnit : p->ramUnit)) continue;
    const Bytes value = ReadCopy(*p, rom);
    std::string text;
    if (p->kind == ParamKind::String) {
      // Shows a string up to its first zero byte.
      text = "\"" + std::string(value.begin(), std::find(value.begin(), value.end(), 0)) + "\"";
    } else {
      const uint64_t raw = GetLe(value, 0, value.size());
      text = IsSigned(p->kind) ? std::to_string(SignExtend(raw, value.size())) : std::to_string(raw);
    }
    // Builds text such as `ram=5 rom=7`, listing only the copies that exist.
    out += std::string(out.empty() ? "" : " ") + (rom ? "rom=" : "ram=") + text;
  }
  return {};
}

std::string ParameterTable::SetValue(uint16_t upid, ParamCopy copy, const std::string& text) {
  const ParameterDef* p = Find(upid);
  if (!p) return "unknown UPID";
  Bytes value;
  if (p->kind == ParamKind::String) {
    if (text.size() > p->maxSize) return "text longer than maxsize";
    value.assign(text.begin(), text.end());
  } else {
    const bool negative = !text.empty() && text[0] == '-';
    auto magnitude = ParseNumber(negative ? std::string_view(text).substr(1) : std::string_view(text));
    // Capping the magnitude at 2^62 keeps the negation inside int64. Unlike CheckWrite, SetValue
    // applies no min/max, read-only or running check.
    if (!magnitude || *magnitude > uint64_t{1} << 62) return "bad value '" + text + "'";
    const int64_t number = negative ? -static_cast<int64_t>(*magnitude) : static_cast<int64_t>(*magnitude);
    auto encoded = Encode(*p, number);
    if (!encoded) return "value does not fit the parameter";
    value = *encoded;
  }
  if (copy != ParamCopy::Rom && p->ramUnit) WriteCopy(*p, false, value);
  if (copy != ParamCopy::Ram && p->romUnit) WriteCopy(*p, true, value);
  return {};
}

}  // namespace drivesim
