#pragma once
// Numbers as text, independent of the locale: the strict parsers behind the
// object text scanner and the number classes' SetString, the general real
// format of GetString, and the real form the encoder writes. std::from_chars
// alone would accept "inf" and "nan"; the grammar here never does.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace sltext {

enum class ParseStatus { kOk, kInvalid, kOutOfRange };

struct IntegerParse {
  ParseStatus status = ParseStatus::kInvalid;
  int64_t value = 0;
};
struct RealParse {
  ParseStatus status = ParseStatus::kInvalid;
  double value = 0;
};

// Optional "+" or "-", then decimal digits, or "$" and hexadecimal digits.
// Hexadecimal text gives the 64-bit pattern ("$FFFFFFFFFFFFFFFF" is -1).
IntegerParse ParseInteger(std::string_view text);

// Optional sign, digits with an optional "." and fraction (at least one
// digit on either side), optional "E"/"e", optional sign and exponent
// digits. A value too small for a double reads as zero; one too large is
// out of range.
RealParse ParseReal(std::string_view text);

// "General" text with 15 significant digits and "." as separator: fixed
// notation with trailing zeros removed for exponents -5 < e < 15, otherwise
// "d.dddE<e>" ("1E15", "1.5E-7"); "NAN", "INF", "-INF" for the non-finite.
std::string FormatGeneral(double value);

// Appends the object text form of a finite real: the pattern
// "0.0##############" (at least one digit each side of ".", at most 15
// decimals, rounded exactly), or 17 significant digits with an exponent
// ("1.2345678901234567E-20") when the value is 1E18 or larger in magnitude or
// the pattern would lose it (relative error above 1e-12 on reading back).
void AppendObjectTextReal(std::string& out, double value);
// The same into a buffer of at least kObjectTextRealMaxLength bytes; answers
// the end of the text.
constexpr size_t kObjectTextRealMaxLength = 32;
char* WriteObjectTextReal(char* out, double value);

// True when value (already rounded or truncated) fits a 64-bit integer;
// NaN does not.
inline bool InInt64Range(double value) {
  // Both bounds are exact powers of two.
  return value >= -9223372036854775808.0 && value < 9223372036854775808.0;
}

}  // namespace sltext
