#pragma once
// The one case-insensitive comparison of the program: option, dictionary,
// device, service, storage and port names. ASCII letters fold to lower case,
// every other byte compares by value; never the locale.
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

constexpr char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// The value of a hexadecimal digit of either case, -1 for any other byte.
constexpr int AsciiHexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A whole text of decimal digits (no sign, no blanks) that fits 32 bits.
bool AsciiDecimal(std::string_view text, uint32_t& value);

// <0, 0, >0 like strcmp, over bytes as unsigned values after folding.
int AsciiCompare(std::string_view a, std::string_view b);
inline bool AsciiEquals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && AsciiCompare(a, b) == 0;
}
std::string AsciiLowered(std::string_view s);
// Without the blanks and tabs around it: a number as the engineer types it.
inline std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

struct AsciiLess {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const { return AsciiCompare(a, b) < 0; }
};

}  // namespace platform
