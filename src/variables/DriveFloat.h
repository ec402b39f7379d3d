#pragma once
// The drive's own 32-bit float: a sign byte (0 positive, 0x80 negative), an
// 8-bit two's-complement exponent e and a 16-bit mantissa m whose top bit
// is set for every value but zero; the value is ±2^e × m / 32768. Encoding
// truncates the mantissa, never rounds, so a value read back is never
// larger in magnitude than the one written.
#include <cstdint>

namespace drivefloat {

// 0.0 for every word whose mantissa top bit is clear.
double Decode(uint32_t word);

enum class TEncodeResult : uint8_t { kOk, kNotFinite, kTooBig, kTooSmall };
// kTooBig for a magnitude of 2^128 and more, kTooSmall for a non-zero one
// below 2^-128: the exponent byte cannot hold them. word is 0 for 0.0.
TEncodeResult Encode(double value, uint32_t& word);

}  // namespace drivefloat
