#pragma once
// The order in which the program's dictionaries keep their names: bytes
// compared after folding ASCII upper case to lower case, shorter first on a
// common prefix. Records list their values in this order of their keys.
#include <string_view>

namespace partreegen {

inline bool AsciiLess(std::string_view a, std::string_view b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    const auto x = static_cast<unsigned char>(lower(a[i])), y = static_cast<unsigned char>(lower(b[i]));
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

}  // namespace partreegen
