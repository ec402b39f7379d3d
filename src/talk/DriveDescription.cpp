/*
 * Reads and writes little-endian fields, and builds a TDriveDescription from a login answer or
 * from a "LoginData" text. Either source must pass the same range checks before the description is
 * used.
 */
#include "talk/DriveDescription.h"

#include <charconv>

namespace {

// The flash base starts at this offset, right after the info words at bytes 7 to 14.
constexpr size_t kFixedLoginBytes = 15;  // command, status, 5 sizes, 4 info words

}  // namespace

void AppendLittleEndian(std::string& bytes, uint64_t value, size_t width) {
  // Least significant byte first: 0x1234 with width 2 gives 34 12. Bits above the width are
  // dropped.
  for (size_t i = 0; i < width; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

uint64_t ReadLittleEndian(std::string_view bytes, size_t position, size_t width) {
  uint64_t value = 0;
  for (size_t i = 0; i < width; ++i) {
    const size_t at = position + i;
    if (at < bytes.size()) value |= static_cast<uint64_t>(static_cast<uint8_t>(bytes[at])) << (8 * i);
  }
  return value;
}

TDriveDescription DecodeLoginAnswer(std::string_view answer) {
  TDriveDescription d;
  d.TalkVersion = static_cast<uint8_t>(ReadLittleEndian(answer, 2, 1));
  d.AddressSize = static_cast<uint8_t>(ReadLittleEndian(answer, 3, 1));
  d.WordSize = static_cast<uint8_t>(ReadLittleEndian(answer, 4, 1));
  d.AddressStep = static_cast<uint8_t>(ReadLittleEndian(answer, 5, 1));
  d.MaxMessage = static_cast<uint8_t>(ReadLittleEndian(answer, 6, 1));
  for (size_t i = 0; i < 4; ++i) d.InfoWords[i] = static_cast<uint16_t>(ReadLittleEndian(answer, 7 + 2 * i, 2));
  // The width is capped at 4 because FlashBaseAddr holds 32 bits; an AddressSize of 0 reads
  // nothing.
  const size_t flashWidth = d.AddressSize < 4 ? d.AddressSize : 4;
  d.FlashBaseAddr = static_cast<uint32_t>(ReadLittleEndian(answer, kFixedLoginBytes, flashWidth));
  // The name follows the full address-size field. Copying stops at 16 characters, a NUL or the
  // answer's end, and DeviceName[16] stays zero.
  const size_t nameAt = kFixedLoginBytes + d.AddressSize;
  for (size_t i = 0; i < 16 && nameAt + i < answer.size() && answer[nameAt + i] != '\0'; ++i)
    d.DeviceName[i] = answer[nameAt + i];
  return d;
}

std::string CheckDriveDescription(const TDriveDescription& d, size_t answerLength) {
  if (d.AddressSize < 1 || d.AddressSize > 4) return "address size out of range";
  if (d.WordSize < 1 || d.WordSize > 4) return "word size out of range";
  if (d.AddressStep < 1) return "address step is zero";
  // With address size 4 and word size 4, MaxMessage must be at least 10.
  if (d.MaxMessage < d.AddressSize + d.WordSize + 2) return "largest message too small";
  if (answerLength < kFixedLoginBytes + d.AddressSize) return "answer too short";
  return {};
}

bool ParseLoginData(std::string_view text, TDriveDescription& description) {
  if (text.size() < 8) return false;
  uint8_t fields[4];
  for (size_t i = 0; i < 4; ++i) {
    const char* first = text.data() + 2 * i;
    // Each field is exactly two hex characters into a uint8_t; any non-hex character fails the
    // parse.
    const auto [end, ec] = std::from_chars(first, first + 2, fields[i], 16);
    if (ec != std::errc() || end != first + 2) return false;
  }
  TDriveDescription d;
  d.TalkVersion = 0x20;
  d.AddressSize = fields[0];
  d.WordSize = fields[1];
  d.AddressStep = fields[2];
  d.MaxMessage = fields[3];
  // No answer to measure: a description of its own is long enough.
  if (!CheckDriveDescription(d, kFixedLoginBytes + d.AddressSize).empty()) return false;
  description = d;
  return true;
}
