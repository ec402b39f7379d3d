/*
 * ASCII-only case folding, comparison and strict decimal parsing for names and typed numbers. Only
 * A to Z change, so results do not depend on the locale.
 */
#include "platform/AsciiText.h"

#include <algorithm>

namespace platform {

int AsciiCompare(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const auto x = static_cast<unsigned char>(AsciiLower(a[i]));
    const auto y = static_cast<unsigned char>(AsciiLower(b[i]));
    // Example: "Abc" against "abd" folds to 'c' versus 'd' and gives -1.
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  // When one text is a prefix of the other, the shorter sorts first: "ab" < "abc".
  return a.size() < b.size() ? -1 : 1;
}

std::string AsciiLowered(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = AsciiLower(c);
  return out;
}

bool AsciiDecimal(std::string_view text, uint32_t& value) {
  // Ten digits always fit the 64-bit total, so "4294967296" fails the range check below instead of
  // wrapping. value is left untouched on every failure.
  if (text.empty() || text.size() > 10) return false;
  uint64_t total = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    total = total * 10 + static_cast<uint64_t>(c - '0');
  }
  if (total > UINT32_MAX) return false;
  value = static_cast<uint32_t>(total);
  return true;
}

}  // namespace platform
