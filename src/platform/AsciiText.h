#pragma once
// The one case-insensitive comparison of the program: option, dictionary,
// device, service, storage and port names. ASCII letters fold to lower case,
// every other byte compares by value; never the locale.
#include <string>
#include <string_view>

namespace platform {

constexpr char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// <0, 0, >0 like strcmp, over bytes as unsigned values after folding.
int AsciiCompare(std::string_view a, std::string_view b);
inline bool AsciiEquals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && AsciiCompare(a, b) == 0;
}
std::string AsciiLowered(std::string_view s);

struct AsciiLess {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const { return AsciiCompare(a, b) < 0; }
};

}  // namespace platform
