/*
 * Converts between doubles and the drive's 32-bit float word.
 */
#include "variables/DriveFloat.h"

#include <cmath>

namespace drivefloat {

double Decode(uint32_t word) {
  const uint32_t mantissa = word & 0xFFFF;
  if ((mantissa & 0x8000) == 0) return 0.0;
  const int exponent = static_cast<int8_t>((word >> 16) & 0xFF);
  // The mantissa counts steps of 2^-15. Word 0x00018000 has m = 0x8000 and e = 1, which gives
  // 32768 × 2^-14 = 2.
  const double magnitude = std::ldexp(static_cast<double>(mantissa), exponent - 15);
  return (word & 0x80000000u) != 0 ? -magnitude : magnitude;
}

TEncodeResult Encode(double value, uint32_t& word) {
  word = 0;
  if (!std::isfinite(value)) return TEncodeResult::kNotFinite;
  if (value == 0.0) return TEncodeResult::kOk;
  int binaryExponent = 0;
  // |value| = fraction × 2^binaryExponent with fraction in [0.5, 1): both
  // exact, so the truncation below sees every bit of the value.
  const double fraction = std::frexp(std::fabs(value), &binaryExponent);
  const int exponent = binaryExponent - 1;
  if (exponent > 127) return TEncodeResult::kTooBig;
  if (exponent < -128) return TEncodeResult::kTooSmall;
  // For 3.0, frexp gives 0.75 and 2, so e = 1 and m = floor(0.75 × 65536) = 0xC000, and the word
  // is 0x0001C000.
  const auto mantissa = static_cast<uint32_t>(std::floor(std::ldexp(fraction, 16)));
  word = (mantissa & 0xFFFF) | ((static_cast<uint32_t>(exponent) & 0xFF) << 16) | (value < 0 ? 0x80000000u : 0u);
  return TEncodeResult::kOk;
}

}  // namespace drivefloat
