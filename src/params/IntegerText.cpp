/*
 * Range helpers of the integer kinds and the hexadecimal, binary and decimal text forms.
 * Formatting writes the value's two's-complement pattern in the kind's width. Parsing either reads
 * a hexadecimal or binary pattern and sign-extends it through FromPattern, or accumulates a
 * decimal magnitude against the kind's limit. Each parser raises OutOfRange or a convert error
 * instead of wrapping.
 */
#include "params/IntegerText.h"

#include "platform/AsciiText.h"
#include "runtime/Exception.h"
#include "script/ScriptErrors.h"

// Size 2 gives -32768..32767 when signed and 0..65535 when unsigned.
int64_t TIntKind::Min() const { return Signed ? -(int64_t{1} << (Size * 8 - 1)) : 0; }

int64_t TIntKind::Max() const {
  return Signed ? (int64_t{1} << (Size * 8 - 1)) - 1 : static_cast<int64_t>((uint64_t{1} << (Size * 8)) - 1);
}

int64_t SignExtend(uint64_t pattern, size_t size, bool isSigned) {
  const unsigned bits = static_cast<unsigned>(size * 8);
  // A size of 0, as for strings, or of 8 bytes or more leaves the pattern unchanged.
  if (bits == 0 || bits >= 64) return static_cast<int64_t>(pattern);
  pattern &= (uint64_t{1} << bits) - 1;
  // For the 2-byte pattern 0xFFFE, bit 15 is set, so a signed result fills the upper bits and
  // gives -2; an unsigned result gives 65534.
  if (isSigned && (pattern >> (bits - 1)) != 0) pattern |= ~uint64_t{0} << bits;
  return static_cast<int64_t>(pattern);
}

int64_t TIntKind::FromPattern(uint64_t pattern) const { return SignExtend(pattern, Size, Signed); }

void TIntKind::OutOfRange() const {
  throw Exception(std::string("Value out of range of ") + TypeName + " type!");
}

namespace inttext {

namespace {

[[noreturn]] void Malformed(std::string_view text) {
  throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
}

}  // namespace

std::string Hex(int64_t value, const TIntKind& kind) {
  static const char kDigits[] = "0123456789ABCDEF";
  const auto pattern = static_cast<uint64_t>(value);
  std::string text = "$";
  // Digits run from the most significant nibble down, so -1 in a 2-byte kind gives $FFFF.
  for (size_t i = kind.Size * 2; i-- > 0;) text += kDigits[(pattern >> (4 * i)) & 0xF];
  return text;
}

std::string Bin(int64_t value, const TIntKind& kind) {
  const auto pattern = static_cast<uint64_t>(value);
  std::string text;
  for (size_t i = kind.Size * 8; i-- > 0;) text += ((pattern >> i) & 1) != 0 ? '1' : '0';
  return text;
}

std::string Dec(int64_t value) { return std::to_string(value); }

int64_t ParseDecOrHex(std::string_view entered, const TIntKind& kind) {
  const std::string_view text = platform::TrimBlanks(entered);
  if (!text.empty() && text.front() == '$') {
    const std::string_view digits = text.substr(1);
    if (digits.empty()) Malformed(entered);
    uint64_t pattern = 0;
    size_t significant = 0;
    for (const char c : digits) {
      const int digit = platform::AsciiHexDigit(c);
      if (digit < 0) Malformed(entered);
      // Leading zeros are not counted, so $0000FFFF still fits a 2-byte kind.
      if (significant > 0 || digit != 0) ++significant;
      // This check comes before the shift, so the pattern never loses digits past 64 bits.
      if (significant > 16) kind.OutOfRange();
      pattern = (pattern << 4) | static_cast<uint64_t>(digit);
    }
    if (significant > kind.Size * 2) kind.OutOfRange();
    // $FFFF in SInt16 gives -1, so the text Hex writes loads back.
    return kind.FromPattern(pattern);
  }
  size_t at = 0;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  // An empty text or a lone sign is malformed.
  if (at == text.size()) Malformed(entered);
  // Accumulated as a magnitude, so any text longer than the kind stops at
  // its first digit past the limit instead of wrapping.
  const uint64_t limit = !negative ? static_cast<uint64_t>(kind.Max())
                       : kind.Signed ? static_cast<uint64_t>(-(kind.Min() + 1)) + 1
                                     : 0;
  // The limit is the largest magnitude the sign allows: for SInt16 it is 32767 when positive and
  // 32768 when negative, and an unsigned kind accepts only "-0".
  uint64_t magnitude = 0;
  bool tooBig = false;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    if (c < '0' || c > '9') Malformed(entered);
    // After the limit is passed, the remaining characters are still checked, so "99999x" is
    // malformed rather than out of range.
    if (!tooBig) {
      magnitude = magnitude * 10 + static_cast<uint64_t>(c - '0');
      tooBig = magnitude > limit;
    }
  }
  if (tooBig) kind.OutOfRange();
  // The negation happens in unsigned arithmetic, so a magnitude of 32768 becomes -32768 without
  // overflowing a signed value.
  return negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
}

int64_t ParseBin(std::string_view entered, const TIntKind& kind) {
  const std::string_view text = platform::TrimBlanks(entered);
  // The length is checked after trimming, and an empty text gives 0.
  if (text.size() > kind.Size * 8) kind.OutOfRange();
  uint64_t pattern = 0;
  for (const char c : text) pattern = (pattern << 1) | (c == '1' ? 1u : 0u);
  return kind.FromPattern(pattern);
}

}  // namespace inttext
