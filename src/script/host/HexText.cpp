/*
 * Converts between bytes and hexadecimal text. HexToBin reads the text in digit pairs through
 * DigitValue, and BinToHex writes each byte as two upper-case digits.
 */
#include "script/host/HexText.h"

#include "runtime/Exception.h"

namespace {
// Answers -1 for any character that is not a hex digit, so HexToBin can refuse it.
int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

std::string HexToBin(std::string_view text) {
  if (text.size() % 2 != 0) throw Exception("HexToBin: length of string must be a multiple of 2");
  std::string bytes;
  bytes.reserve(text.size() / 2);
  for (size_t i = 0; i < text.size(); i += 2) {
    const int high = DigitValue(text[i]);
    const int low = DigitValue(text[i + 1]);
    if (high < 0 || low < 0) throw Exception("HexToBin: invalid hexadecimal character");
    // The high digit comes first, so "4f" gives 4*16+15 = 79.
    bytes.push_back(static_cast<char>(high * 16 + low));
  }
  return bytes;
}

std::string BinToHex(std::string_view bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    text.push_back(kDigits[b >> 4]);
    text.push_back(kDigits[b & 15]);
  }
  return text;
}
