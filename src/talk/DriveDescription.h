#pragma once
// What a drive says about itself at login: address and word sizes, the
// largest talk message, its information words, flash base and name. Every
// request and answer is laid out by it, so it is checked before anyone uses
// it: a drive (or a "LoginData" property) that claims a word size of 0 or a
// message too small for one word would make every later request wrong.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

struct TDriveDescription {
  uint8_t TalkVersion = 0;
  uint8_t AddressSize = 0;  // bytes per address
  uint8_t WordSize = 0;     // bytes per data word
  uint8_t AddressStep = 0;  // address units per data word
  uint8_t MaxMessage = 0;   // largest talk message in bytes
  std::array<uint16_t, 4> InfoWords{};  // the second is the device type
  uint32_t FlashBaseAddr = 0;
  std::array<char, 17> DeviceName{};  // up to 16 characters, zero-terminated

  std::string Name() const { return DeviceName.data(); }
  uint16_t DeviceType() const { return InfoWords[1]; }
};

// The login answer (command byte, status, description) read from its third
// byte on; bytes the answer lacks count as zero. The flash base takes the
// address size the answer itself reports (at most 4 bytes are kept).
TDriveDescription DecodeLoginAnswer(std::string_view answer);

// Empty when the description can be used, otherwise what is wrong with it:
// sizes 1 to 4, a step of at least 1, a message that holds a command, a
// status, an address and a word, and an answer that carried the flash base.
std::string CheckDriveDescription(const TDriveDescription& description, size_t answerLength);

// "LoginData": eight hexadecimal characters, address size, word size, address
// step and largest message (characters after the eighth are ignored). False
// when the text does not hold a usable description.
bool ParseLoginData(std::string_view text, TDriveDescription& description);

// Little-endian integers inside requests and answers.
void AppendLittleEndian(std::string& bytes, uint64_t value, size_t width);
// `width` bytes from `position` (0-based); bytes past the end count as zero.
uint64_t ReadLittleEndian(std::string_view bytes, size_t position, size_t width);
