#pragma once
// Numbers in the talk server's text messages: hexadecimal, upper-case
// digits, no leading zeros, no prefix.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

// False for an empty field or anything but hexadecimal digits.
inline bool ParseHex(std::string_view text, uint32_t& value) {
  if (text.empty()) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  return ec == std::errc() && end == text.data() + text.size();
}

inline std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(value));
  return text;
}
