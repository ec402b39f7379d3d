/*
 * Reads and writes numbers as text without the locale. ParseInteger and ParseReal check the
 * grammar character by character before converting, and ParseReal then hands the checked text to
 * std::from_chars, using LeadingDecimalExponent only to tell underflow from overflow.
 * FormatGeneral reshapes std::to_chars scientific output rounded to 15 significant digits.
 * WriteObjectTextReal rounds exactly on its own: Decompose splits the double into an integer
 * mantissa and a power of two, RoundScaled or ScaledFraction scale that by a power of ten in
 * 128-bit integers, and WriteFifteenDigits lays out the digits, with WriteExponentForm for
 * whatever the fixed pattern cannot carry.
 */
#include "script/NumberText.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/AsciiText.h"

namespace sltext {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The decimal exponent of the leading significant digit of a syntactically
// valid real text, saturated; decides whether an out-of-range result was too
// small or too large.
int64_t LeadingDecimalExponent(std::string_view text) {
  // Example: "0.00340e2" has no significant integer digit, so the fraction scan finds the 3 at
  // fraction position 2, giving -3, and the exponent adds 2 for -1; "123.4e5" gives 3 - 1 - 0 + 5
  // = 7.
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  int64_t integerDigits = 0;
  int64_t firstSignificant = std::numeric_limits<int64_t>::min();  // position from the point
  for (; i < text.size() && IsDigit(text[i]); ++i) {
    if (text[i] != '0' && firstSignificant == std::numeric_limits<int64_t>::min())
      firstSignificant = integerDigits;
    ++integerDigits;
  }
  int64_t magnitude = 0;
  if (firstSignificant != std::numeric_limits<int64_t>::min()) {
    magnitude = integerDigits - 1 - firstSignificant;
  } else {
    if (i < text.size() && text[i] == '.') ++i;
    int64_t j = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i, ++j) {
      if (text[i] != '0') {
        magnitude = -(j + 1);
        break;
      }
    }
  }
  while (i < text.size() && text[i] != 'e' && text[i] != 'E') ++i;
  if (i < text.size()) {
    ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t exponent = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i)
      exponent = std::min<int64_t>(exponent * 10 + (text[i] - '0'), int64_t{1} << 40);
    magnitude += negative ? -exponent : exponent;
  }
  return magnitude;
}

constexpr uint64_t kTenPow15 = 1000000000000000ULL;

// 53 bits of mantissa times 5^15 need 88 bits.
__extension__ typedef unsigned __int128 Uint128;

// value = m * 2^binaryExponent exactly (value finite and positive).
void Decompose(double value, uint64_t& m, int& binaryExponent) {
  // The 52 stored fraction bits gain the implicit leading 1 for normal numbers; 1075 is the bias
  // 1023 plus the 52 fraction bits, so 1.0 (biased 1023) gives m = 2^52 and binaryExponent -52.
  const auto bits = std::bit_cast<uint64_t>(value);
  const auto biased = static_cast<int>((bits >> 52) & 0x7FF);
  m = bits & ((uint64_t{1} << 52) - 1);
  if (biased == 0) {
    binaryExponent = -1074;  // subnormal
  } else {
    m |= uint64_t{1} << 52;
    binaryExponent = biased - 1075;
  }
}

// round(fraction * 10^15), halves to even, computed exactly from the bits of
// fraction (0 <= fraction < 1).
uint64_t ScaledFraction(double fraction) {
  if (fraction == 0) return 0;
  uint64_t m = 0;
  int binaryExponent = 0;
  Decompose(fraction, m, binaryExponent);
  // fraction * 10^15 = m * 5^15 * 2^(binaryExponent + 15)
  const Uint128 product = static_cast<Uint128>(m) * 30517578125ULL;
  const int shift = -(binaryExponent + 15);  // >= 38 because fraction < 1
  // A shift of 128 or more does not fit the 128-bit type, and fraction * 10^15 is then far below
  // one half, so the answer is 0.
  if (shift >= 128) return 0;
  const Uint128 one = 1;
  auto scaled = static_cast<uint64_t>(product >> shift);
  const Uint128 remainder = product & ((one << shift) - 1);
  const Uint128 half = one << (shift - 1);
  // Half to even: a remainder of exactly half rounds up only when the kept value is odd, so 2.5
  // units become 2 and 3.5 become 4.
  if (remainder > half || (remainder == half && (scaled & 1))) ++scaled;
  return scaled;
}

constexpr uint64_t kPowersOfFive[] = {1,
                                      5,
                                      25,
                                      125,
                                      625,
                                      3125,
                                      15625,
                                      78125,
                                      390625,
                                      1953125,
                                      9765625,
                                      48828125,
                                      244140625,
                                      1220703125,
                                      6103515625,
                                      30517578125,
                                      152587890625,
                                      762939453125};

// round(m * 2^binaryExponent * 10^scale), halves to even, exactly;
// -3 <= scale <= 17 and the result below 2^64.
uint64_t RoundScaled(uint64_t m, int binaryExponent, int scale) {
  // m * 2^binaryExponent * 10^scale = numerator * 2^shift / 5^-scale
  Uint128 numerator = m;
  Uint128 denominator = 1;
  if (scale >= 0)
    numerator *= kPowersOfFive[scale];
  else
    denominator = kPowersOfFive[-scale];
  // 10^scale is 5^scale * 2^scale, so the power of two joins binaryExponent in shift and only the
  // power of five multiplies or divides: 1.5 is m = 3, binaryExponent -1, and at scale 2 the
  // numerator is 75 shifted left by 1, giving 150.
  const int shift = binaryExponent + scale;
  if (shift >= 0) {
    numerator <<= shift;
  } else if (denominator == 1) {
    // The common case: a shift, no division.
    if (-shift >= 128) return 0;
    const Uint128 one = 1;
    auto scaled = static_cast<uint64_t>(numerator >> -shift);
    const Uint128 remainder = numerator & ((one << -shift) - 1);
    const Uint128 half = one << (-shift - 1);
    if (remainder > half || (remainder == half && (scaled & 1))) ++scaled;
    return scaled;
  } else {
    // With a power of five as divisor the power of two joins it, and one 128-bit division gives
    // quotient and remainder; twice the remainder against the divisor decides the halfway case
    // without fractions.
    denominator <<= -shift;
  }
  auto quotient = static_cast<uint64_t>(numerator / denominator);
  const Uint128 twiceRemainder = (numerator % denominator) * 2;
  if (twiceRemainder > denominator || (twiceRemainder == denominator && (quotient & 1))) ++quotient;
  return quotient;
}

// 10^(i - 1): 0.1 up to 1E18.
constexpr double kPowersOfTen[] = {1e-1, 1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,
                                   1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};

// The magnitude (0.1 <= magnitude < 1E18) rounded to 15 significant digits:
// digits in [10^14, 10^15) and the decimal exponent of the first one.
uint64_t SignificantDigits(double magnitude, int& exponent) {
  uint64_t m = 0;
  int binaryExponent = 0;
  Decompose(magnitude, m, binaryExponent);
  // floor(log10(magnitude)) is this or one more (315653 / 2^20 is log10(2)).
  exponent = ((binaryExponent + 52) * 315653) >> 20;
  while (magnitude >= kPowersOfTen[exponent + 2]) ++exponent;
  // Scale 14 - exponent puts the first significant digit at the 10^14 place: 123.456 has exponent
  // 2, scale 12 and digits 123456000000000.
  uint64_t digits = RoundScaled(m, binaryExponent, 14 - exponent);
  // 999.9999999999999 rounds to 10^15 at exponent 2, so the exponent becomes 3 and scale 11 gives
  // 100000000000000.
  if (digits >= kTenPow15) {  // rounded up to the next power of ten
    ++exponent;
    digits = RoundScaled(m, binaryExponent, 14 - exponent);
  }
  return digits;
}

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Exactly 15 decimal digits of value (< 10^15), leading zeros included.
void WriteFifteenDigits(char* text, uint64_t value) {
  // Seven pairs fill positions 1 through 14 from the right, leaving a value below 10 for the
  // single digit at position 0.
  for (int i = 13; i >= 1; i -= 2) {
    std::memcpy(text + i, kDigitPairs + 2 * (value % 100), 2);
    value /= 100;
  }
  text[0] = static_cast<char>('0' + value);
}

char* WriteExponentForm(char* out, double value) {
  // Sixteen digits after the point give 17 significant digits, enough to read back the same
  // double; to_chars writes the sign and a lowercase e.
  char* end = std::to_chars(out, out + 32, value, std::chars_format::scientific, 16).ptr;
  for (char* p = out; p != end; ++p)
    if (*p == 'e') *p = 'E';
  return end;
}

// The digits of text (15) without trailing zeros after position keep.
size_t Trimmed(const char* text, size_t keep) {
  // keep stops the trim at the integer digits, so the digits of 100.0 keep "100".
  size_t end = 15;
  while (end > keep && text[end - 1] == '0') --end;
  return end;
}

}  // namespace

IntegerParse ParseInteger(std::string_view text) {
  IntegerParse result;
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // A lone sign, or empty text, stays kInvalid.
  if (i == text.size()) return result;
  uint64_t magnitude = 0;
  bool overflow = false;
  if (text[i] == '$') {
    // A "$" with no digits after it is invalid.
    if (++i == text.size()) return result;
    for (; i < text.size(); ++i) {
      const int digit = platform::AsciiHexDigit(text[i]);
      if (digit < 0) return result;
      // Overflow is remembered rather than returned, so a later non-hex character still makes the
      // text kInvalid instead of kOutOfRange; the top four bits are checked before the shift drops
      // them.
      if (magnitude >> 60) overflow = true;
      magnitude = (magnitude << 4) | static_cast<uint64_t>(digit);
    }
    if (overflow) {
      result.status = ParseStatus::kOutOfRange;
      return result;
    }
    result.status = ParseStatus::kOk;
    // Negating in uint64_t keeps the bit pattern: "-$1" is -1 and "$8000000000000000" is the most
    // negative integer.
    result.value = static_cast<int64_t>(negative ? 0 - magnitude : magnitude);
    return result;
  }
  for (; i < text.size(); ++i) {
    if (!IsDigit(text[i])) return result;
    const auto digit = static_cast<uint64_t>(text[i] - '0');
    // magnitude * 10 + digit exceeds 2^64 - 1 exactly when magnitude is above (max - digit) / 10
    // in integer division.
    if (magnitude > (std::numeric_limits<uint64_t>::max() - digit) / 10) overflow = true;
    magnitude = magnitude * 10 + digit;
  }
  // The negative limit is one larger, so "-9223372036854775808" parses while "9223372036854775808"
  // is out of range.
  const uint64_t limit = negative ? (uint64_t{1} << 63) : (uint64_t{1} << 63) - 1;
  if (overflow || magnitude > limit) {
    result.status = ParseStatus::kOutOfRange;
    return result;
  }
  result.status = ParseStatus::kOk;
  result.value = static_cast<int64_t>(negative ? 0 - magnitude : magnitude);
  return result;
}

RealParse ParseReal(std::string_view text) {
  RealParse result;
  size_t i = 0;
  const size_t n = text.size();
  if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
  size_t digits = 0;
  for (; i < n && IsDigit(text[i]); ++i) ++digits;
  if (i < n && text[i] == '.') {
    ++i;
    for (; i < n && IsDigit(text[i]); ++i) ++digits;
  }
  // digits counts both sides of the point, so ".5" and "5." pass and "." alone fails.
  if (digits == 0) return result;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    size_t exponentDigits = 0;
    for (; i < n && IsDigit(text[i]); ++i) ++exponentDigits;
    // An "E" needs at least one exponent digit: "1E" and "1E+" are invalid.
    if (exponentDigits == 0) return result;
  }
  // Any trailing character, a space included, makes the whole text invalid.
  if (i != n) return result;

  // from_chars takes no "+".
  const char* first = text.data() + (text[0] == '+' ? 1 : 0);
  const char* last = text.data() + n;
  double value = 0;
  const auto parsed = std::from_chars(first, last, value, std::chars_format::general);
  if (parsed.ec == std::errc::result_out_of_range) {
    // With the grammar already checked, a range failure is about magnitude only: a leading
    // exponent of 0 or more means the value was too large.
    if (LeadingDecimalExponent(text) >= 0) {
      result.status = ParseStatus::kOutOfRange;
      return result;
    }
    // Underflow keeps the sign: "-1E-999" reads as -0.0.
    value = text[0] == '-' ? -0.0 : 0.0;
  } else if (parsed.ec != std::errc() || parsed.ptr != last) {
    return result;
  }
  result.status = ParseStatus::kOk;
  result.value = value;
  return result;
}

std::string FormatGeneral(double value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  if (value == 0) return "0";
  char buffer[40];
  // Rounding to 15 significant digits happens before the layout is chosen, so the exponent read
  // back already reflects it: 999999999999999.9 becomes 1.00000000000000e+15 and prints as "1E15".
  const auto converted =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14);
  // buffer: [-]d.dddddddddddddde[+-]xx
  std::string_view text(buffer, static_cast<size_t>(converted.ptr - buffer));
  const bool negative = text[0] == '-';
  if (negative) text.remove_prefix(1);
  const size_t e = text.find('e');
  std::string digits;
  digits.push_back(text[0]);
  // digits is the mantissa without its point; the trim below never removes the first digit.
  digits.append(text.substr(2, e - 2));
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  int exponent = 0;
  std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(),
                  exponent);

  std::string out = negative ? "-" : "";
  // Exponents below -4 or from 15 up take the E form: 1.5E-7 has digits "15" and exponent -7.
  if (exponent < -4 || exponent >= 15) {
    out.push_back(digits[0]);
    if (digits.size() > 1) out.append(".").append(digits, 1);
    out.append("E").append(std::to_string(exponent));
  } else if (exponent >= 0) {
    const auto integerDigits = static_cast<size_t>(exponent) + 1;
    // 120 has exponent 2, so digits "12" get one padding zero; 123.45 splits its digits "12345"
    // into "123" and "45".
    if (digits.size() <= integerDigits) {
      out.append(digits).append(integerDigits - digits.size(), '0');
    } else {
      out.append(digits, 0, integerDigits).append(".").append(digits, integerDigits);
    }
  } else {
    // Exponents from -1 to -4 put -exponent - 1 zeros after the point: 0.00012 has exponent -4 and
    // becomes "0." then "000" then "12".
    out.append("0.").append(static_cast<size_t>(-exponent - 1), '0').append(digits);
  }
  return out;
}

char* WriteObjectTextReal(char* out, double value) {
  const double magnitude = std::fabs(value);
  // SignificantDigits covers magnitudes below 1E18 only, so larger ones go straight to exponent
  // form, whose text carries its own sign.
  if (magnitude >= 1e18) return WriteExponentForm(out, value);
  char* const start = out;
  // signbit rather than value < 0, so -0.0 is written "-0.0".
  if (std::signbit(value)) *out++ = '-';
  char text[15];
  if (magnitude >= 0.1) {
    int exponent = 0;
    WriteFifteenDigits(text, SignificantDigits(magnitude, exponent));
    // From exponent 14 on, all 15 digits are integer digits: 1.5E17 writes its 15 digits, three
    // zeros and ".0".
    if (exponent >= 14) {
      std::memcpy(out, text, 15);
      out = std::fill_n(out + 15, exponent - 14, '0');
      *out++ = '.';
      *out++ = '0';
      return out;
    }
    // Exponent -1 (0.1 up to 1) has no integer digits, so a lone 0 goes before the point; 2.0
    // trims to end == 1 and gets its "0" after the point.
    const auto integerDigits = static_cast<size_t>(exponent + 1);
    const size_t end = Trimmed(text, integerDigits);
    if (integerDigits == 0) *out++ = '0';
    out = std::copy_n(text, integerDigits, out);
    *out++ = '.';
    if (end == integerDigits) *out++ = '0';
    return std::copy(text + integerDigits, text + end, out);
  }
  // Below 0.1 fifteen decimals hold fewer than fifteen significant digits.
  const uint64_t fraction = ScaledFraction(magnitude);
  *out++ = '0';
  *out++ = '.';
  // A value too small for 15 decimals rounds to 0 and writes "0.0", which the read-back check
  // below then replaces by exponent form.
  if (fraction == 0) {
    *out++ = '0';
  } else {
    WriteFifteenDigits(text, fraction);
    out = std::copy(text, text + Trimmed(text, 0), out);
  }
  // Only below 1E-3 can this lose more than 1e-12 of the value.
  if (magnitude < 1e-3 && value != 0) {
    // The text is read back from start, sign included, and overwritten in place: 1.234567890123E-5
    // keeps 11 significant digits, about 2E-11 off in relative terms, so it is rewritten in
    // exponent form.
    double back = 0;
    std::from_chars(start, out, back);
    if (std::fabs(back - value) > 1e-12 * magnitude) return WriteExponentForm(start, value);
  }
  return out;
}

void AppendObjectTextReal(std::string& out, double value) {
  char buffer[kObjectTextRealMaxLength];
  out.append(buffer, WriteObjectTextReal(buffer, value));
}

}  // namespace sltext
