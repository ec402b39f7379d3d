#pragma once
// The bytes of the recorder's commands after the command byte: settings
// (0x85), control (0x86) and queries (0x84). Numbers are little-endian,
// addresses the low three bytes of a variable's address.
#include <cstdint>
#include <string>

#include "scope/OsciSettings.h"

namespace recorder {

constexpr uint8_t kQuery = 0x84;
constexpr uint8_t kSetting = 0x85;
constexpr uint8_t kControl = 0x86;
constexpr uint8_t kEvent = 0x87;

// Control.
std::string Arm();      // 00
std::string Prepare();  // 01
std::string Stop();     // 03
// Settings.
std::string Init();         // 00 08
std::string ConfigStart();  // 00 0F
// The divider and the delay in samples (negative: pretrigger), each 16
// bits; raises when either does not fit.
std::string Timing(int64_t divider, int64_t delaySamples);
// Raises for fewer than 2 or more than 65535.
std::string Samples(int64_t count);
// 5 without a trigger condition, 0 for A or B, 4 otherwise.
std::string Mode(TTrigCond condition);
// 80, index, and six zero bytes for a trigger that is off; for a Bool16
// trigger its event + 0x80, 0x01, the address and the bit; otherwise the
// event + 0x80, 1 shl VarSize, the address and the level in VarSize bytes:
// Trunc((Level − VarOffset) / VarScale), held to the variable's range.
// Raises for a scale of 0 or a level that is not finite.
std::string Trigger(int index, const TTriggerSettings& trigger);
// 40, 1 shl index, (1 shl VarSize) + 0x80 when on, else 0.
std::string Channel(int index, const TChannelSettings& channel);
// 41, index, the address, 00.
std::string ChannelAddress(int index, uint32_t address);
// Queries.
std::string ReadInfo();                  // 21
std::string UploadCheck();               // 20
std::string BufferAddress(int channel);  // 60 c
std::string RingStart();                 // 23
std::string TriggerPosition();           // 24
std::string ValidCount();                // 25

// The level as the drive compares it, in the variable's integer range.
int64_t TriggerLevel(const TTriggerSettings& trigger);

}  // namespace recorder
