#pragma once
// The text forms of the integer parameter kinds outside the scaled form:
// "$" and hexadecimal digits, decimal, and binary digits, each in the
// kind's width. Parsing is locale-free and never wraps: a value that does
// not fit the kind raises "Value out of range of <kind> type!".
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The low size bytes of pattern, sign-extended when isSigned.
int64_t SignExtend(uint64_t pattern, size_t size, bool isSigned);

struct TIntKind {
  const char* TypeName;  // "UInt16", ...
  size_t Size;           // bytes
  bool Signed;

  int64_t Min() const;
  int64_t Max() const;
  bool Fits(int64_t value) const { return value >= Min() && value <= Max(); }
  // The low Size bytes of pattern, sign-extended for signed kinds.
  int64_t FromPattern(uint64_t pattern) const;
  [[noreturn]] void OutOfRange() const;
};

namespace inttext {

// "$" and exactly 2 × size upper-case digits of the value's pattern.
std::string Hex(int64_t value, const TIntKind& kind);
// 8 × size binary digits, most significant first.
std::string Bin(int64_t value, const TIntKind& kind);
std::string Dec(int64_t value);

// Decimal with an optional sign, or "$" and hexadecimal digits; up to
// 2 × size hexadecimal digits read as the kind's pattern, so a signed kind
// takes back the text Hex gives. Raises "'<text>' is not a valid integer
// value" for a malformed text.
int64_t ParseDecOrHex(std::string_view text, const TIntKind& kind);
// Each "1" adds its power of two counted from the right, any other
// character counts as 0; more digits than the kind has bits are out of
// range.
int64_t ParseBin(std::string_view text, const TIntKind& kind);

}  // namespace inttext
