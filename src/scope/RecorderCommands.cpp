/*
 * Builds the byte strings of the recorder's control, setting and query commands, each a fixed
 * opcode followed by its operands. Put writes numbers little-endian, PutAddress writes the low
 * three bytes of an address, and Bytes turns a list of ints into chars, keeping each one's low
 * byte. The range checks throw before any byte is built, so a caller gets either a whole command
 * or an exception.
 */
#include "scope/RecorderCommands.h"

#include <algorithm>
#include <cmath>

#include "params/IntegerText.h"
#include "variables/IntVarItems.h"
#include "runtime/Exception.h"

namespace recorder {

namespace {

void Put(std::string& out, uint64_t value, int bytes) {
  // Lowest byte first: 0x123456 with 3 bytes gives 56 34 12, and bits above 8 × bytes are dropped.
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::string Bytes(std::initializer_list<int> bytes) {
  std::string out;
  for (int b : bytes) out += static_cast<char>(b);
  return out;
}

void PutAddress(std::string& out, uint32_t address) { Put(out, address, 3); }

}  // namespace

std::string Arm() { return Bytes({0x00}); }
std::string Prepare() { return Bytes({0x01}); }
std::string Stop() { return Bytes({0x03}); }
std::string Init() { return Bytes({0x00, 0x08}); }
std::string ConfigStart() { return Bytes({0x00, 0x0F}); }

std::string Timing(int64_t divider, int64_t delaySamples) {
  if (divider < 1 || divider > 0xFFFF) throw Exception("sample period too long for the recorder (divider " + std::to_string(divider) + ")");
  if (delaySamples < -32768 || delaySamples > 32767)
    throw Exception("delay too long for the recorder (" + std::to_string(delaySamples) + " samples)");
  std::string out = Bytes({0x02});
  Put(out, static_cast<uint64_t>(divider), 2);
  // A negative delay goes out as 16-bit two's complement: −1 becomes FF FF, and −32768 becomes 00
  // 80.
  Put(out, static_cast<uint64_t>(delaySamples), 2);
  return out;
}

std::string Samples(int64_t count) {
  if (count < 2 || count > 0xFFFF) throw Exception("number of samples out of range (" + std::to_string(count) + ")");
  std::string out = Bytes({0x03});
  Put(out, static_cast<uint64_t>(count), 2);
  return out;
}

std::string Mode(TTrigCond condition) {
  return Bytes({0x01, condition == tcNone ? 5 : condition == tcTrigAOrB ? 0 : 4});
}

int64_t TriggerLevel(const TTriggerSettings& t) {
  if (t.VarScale == 0) throw Exception("trigger level: the variable's scale is 0");
  // Truncates toward zero: Level 10, VarOffset 0 and VarScale 0.5 give 20; Level −3.7 with scale 1
  // and offset 0 gives −3.
  const double raw = std::trunc((t.Level - t.VarOffset) / t.VarScale);
  if (!std::isfinite(raw)) throw Exception("trigger level: not a finite value");
  // Float32 and other types compare as their word.
  const TIntKind word{"Word", std::clamp<size_t>(t.VarSize, 1, 6), false};
  const TIntKind* known = IntKindOfTypeCode(t.VarType);
  const TIntKind& kind = known != nullptr ? *known : word;
  // Clamped while still a double, so a huge raw value cannot overflow the cast to int64.
  return static_cast<int64_t>(std::clamp(raw, static_cast<double>(kind.Min()), static_cast<double>(kind.Max())));
}

std::string Trigger(int index, const TTriggerSettings& t) {
  std::string out = Bytes({0x80, index});
  if (!t.TriggerOn) return out + std::string(6, '\0');
  if (t.VarType == 7) {
    out += Bytes({t.TrigEvent + 0x80, 0x01});
    PutAddress(out, t.VarRamAddr);
    return out + Bytes({t.BitValue});
  }
  // The size byte is 1 shl VarSize (VarSize 2 gives 4), and the level's low VarSize bytes follow,
  // so a negative level goes out in two's complement.
  out += Bytes({t.TrigEvent + 0x80, 1 << t.VarSize});
  PutAddress(out, t.VarRamAddr);
  Put(out, static_cast<uint64_t>(TriggerLevel(t)), t.VarSize);
  return out;
}

std::string Channel(int index, const TChannelSettings& c) {
  // Channel 2 with VarSize 2 gives 40 04 84; a channel that is off sends 0 as its third byte.
  return Bytes({0x40, 1 << index, c.ChannelOn ? (1 << c.VarSize) + 0x80 : 0});
}

std::string ChannelAddress(int index, uint32_t address) {
  std::string out = Bytes({0x41, index});
  PutAddress(out, address);
  return out + Bytes({0x00});
}

std::string ReadInfo() { return Bytes({0x21}); }
std::string UploadCheck() { return Bytes({0x20}); }
std::string BufferAddress(int channel) { return Bytes({0x60, channel}); }
std::string RingStart() { return Bytes({0x23}); }
std::string TriggerPosition() { return Bytes({0x24}); }
std::string ValidCount() { return Bytes({0x25}); }

}  // namespace recorder
