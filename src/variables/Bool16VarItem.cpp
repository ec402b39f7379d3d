/*
 * Maps one bit of a little-endian 16-bit word to and from "TRUE"/"FALSE" and queues its write and
 * read requests.
 */
#include "variables/Bool16VarItem.h"

#include "platform/AsciiText.h"
#include "runtime/Exception.h"
#include "talk/BasicTalkPatterns.h"
#include "talk/TalkActor.h"

namespace {

uint16_t Word(const std::string& data) {
  // Byte 0 is the low byte. Data shorter than two bytes reads as 0, so the bit shows "FALSE".
  return data.size() < 2 ? 0 : static_cast<uint16_t>(static_cast<uint8_t>(data[0]) | static_cast<uint8_t>(data[1]) << 8);
}

}  // namespace

std::string TBool16VarItem::DataToDispStr(const std::string& data) const {
  return (Word(data) >> Bit() & 1) != 0 ? "TRUE" : "FALSE";
}

std::string TBool16VarItem::DispStrToData(const std::string& text) const {
  bool value = false;
  if (platform::AsciiEquals(text, "TRUE") || text == "1" || platform::AsciiEquals(text, "ON"))
    value = true;
  else if (!platform::AsciiEquals(text, "FALSE") && text != "0" && !platform::AsciiEquals(text, "OFF"))
    throw Exception("invalid boolean '" + text + "'");
  const uint16_t word = value ? static_cast<uint16_t>(1u << Bit()) : 0;
  // Only the variable's bit is set, low byte first: bit 9 gives word 0x0200 and the bytes 0x00,
  // 0x02.
  return std::string{static_cast<char>(word & 0xFF), static_cast<char>(word >> 8)};
}

void TBool16VarItem::AddRequests(TTalkActor& actor, const TBasicTalkPatterns& patterns) {
  // One call can queue both requests, the write first. Each clears its request flag and kValid and
  // marks itself in flight.
  if (Has(varflags::kWriteRequested)) {
    Set(varflags::kWriteRequested | varflags::kValid, false);
    Set(varflags::kWriteInFlight, true);
    patterns.SetBit.Put(actor, Address(), 1u << Bit(), Word(Data()));
  }
  if (Has(varflags::kReadRequested)) {
    Set(varflags::kReadRequested | varflags::kValid, false);
    Set(varflags::kReadInFlight, true);
    patterns.ReadBlock.Put(actor, Address(), static_cast<uint32_t>(DataSize()));
  }
}
