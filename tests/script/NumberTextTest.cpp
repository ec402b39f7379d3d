// Numbers as text: the strict parsers, the general format and the real form
// of object text.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "script/NumberText.h"

namespace {

using sltext::ParseStatus;

// Checks the strict number parsers and the two number formatters against tables of text and
// expected results. ParseInteger and ParseReal each return a status and a value. FormatGeneral is
// called directly, while AppendObjectTextReal is reached through ObjectTextReal, which collects
// its output into a string. The last test draws random values, writes them with ObjectTextReal and
// parses them back with ParseReal. Within a middle band of magnitudes it also compares the text
// with Reference, which builds the same form from std::to_chars.
TEST(NumberTextTest, ParseIntegerAcceptsDecimalAndHexadecimalOnly) {
  struct Case {
    const char* text;
    ParseStatus status;
    int64_t value;
  };
  // Hexadecimal is limited by value, not by digit count. Sixteen F digits are 2^64-1 and come back
  // as -1, the same 64-bit pattern. Nineteen digits with leading zeros are accepted. "$1" followed
  // by sixteen zeros is 2^64 and out of range. In decimal, one past the int64 maximum is out of
  // range, while its negation is exactly the minimum and is accepted.
  const Case cases[] = {
      {"0", ParseStatus::kOk, 0},
      {"+17", ParseStatus::kOk, 17},
      {"-7", ParseStatus::kOk, -7},
      {"$FF", ParseStatus::kOk, 255},
      {"$ff", ParseStatus::kOk, 255},
      {"-$10", ParseStatus::kOk, -16},
      {"$FFFFFFFFFFFFFFFF", ParseStatus::kOk, -1},
      {"$0000000000000000001", ParseStatus::kOk, 1},
      {"9223372036854775807", ParseStatus::kOk, std::numeric_limits<int64_t>::max()},
      {"-9223372036854775808", ParseStatus::kOk, std::numeric_limits<int64_t>::min()},
      {"9223372036854775808", ParseStatus::kOutOfRange, 0},
      {"99999999999999999999999", ParseStatus::kOutOfRange, 0},
      {"$10000000000000000", ParseStatus::kOutOfRange, 0},
      {"", ParseStatus::kInvalid, 0},
      {"-", ParseStatus::kInvalid, 0},
      {"$", ParseStatus::kInvalid, 0},
      {" 1", ParseStatus::kInvalid, 0},
      {"1 ", ParseStatus::kInvalid, 0},
      {"1.0", ParseStatus::kInvalid, 0},
      {"0x10", ParseStatus::kInvalid, 0},
      {"$G", ParseStatus::kInvalid, 0},
  };
  for (const Case& c : cases) {
    const auto parsed = sltext::ParseInteger(c.text);
    EXPECT_EQ(parsed.status, c.status) << c.text;
    // The value column is compared only when parsing succeeds; for failing cases only the status
    // counts.
    if (c.status == ParseStatus::kOk) {
      EXPECT_EQ(parsed.value, c.value) << c.text;
    }
  }
}

TEST(NumberTextTest, ParseRealIsStrictAndNeverReadsInfinityOrNan) {
  struct Case {
    const char* text;
    ParseStatus status;
    double value;
  };
  // Underflow and overflow are treated differently: "1e-400" succeeds with 0, while "1e400" is
  // kOutOfRange. Both "1." and ".5" are accepted, but a lone "." is not. Hex floats, comma
  // decimals and the words inf and nan are all rejected.
  const Case cases[] = {
      {"1.5", ParseStatus::kOk, 1.5},
      {"+1.5", ParseStatus::kOk, 1.5},
      {"-2", ParseStatus::kOk, -2},
      {"1.", ParseStatus::kOk, 1},
      {".5", ParseStatus::kOk, 0.5},
      {"1e3", ParseStatus::kOk, 1000},
      {"2.5E-2", ParseStatus::kOk, 0.025},
      {"1e+2", ParseStatus::kOk, 100},
      {"1e-400", ParseStatus::kOk, 0},
      {"4.9e-324", ParseStatus::kOk, 4.9e-324},
      {"1e400", ParseStatus::kOutOfRange, 0},
      {"-1e400", ParseStatus::kOutOfRange, 0},
      {"inf", ParseStatus::kInvalid, 0},
      {"-infinity", ParseStatus::kInvalid, 0},
      {"nan", ParseStatus::kInvalid, 0},
      {"NAN", ParseStatus::kInvalid, 0},
      {"0x1p3", ParseStatus::kInvalid, 0},
      {"1,5", ParseStatus::kInvalid, 0},
      {"1e", ParseStatus::kInvalid, 0},
      {"1e+-5", ParseStatus::kInvalid, 0},
      {".", ParseStatus::kInvalid, 0},
      {"", ParseStatus::kInvalid, 0},
      {" 1", ParseStatus::kInvalid, 0},
  };
  for (const Case& c : cases) {
    const auto parsed = sltext::ParseReal(c.text);
    EXPECT_EQ(parsed.status, c.status) << c.text;
    if (c.status == ParseStatus::kOk) {
      EXPECT_EQ(parsed.value, c.value) << c.text;
    }
  }
  // A negative value that underflows keeps its sign as negative zero, which EXPECT_EQ against 0
  // cannot tell apart from +0, hence the signbit check.
  EXPECT_TRUE(std::signbit(sltext::ParseReal("-1e-400").value));
}

TEST(NumberTextTest, GeneralFormatHasFifteenSignificantDigits) {
  struct Case {
    double value;
    const char* text;
  };
  // Values are rounded to fifteen significant digits, so 0.1 + 0.2 (0.30000000000000004) prints as
  // 0.3. Exponent form starts at 1E15 and below 1E-4: 0.0001 stays fixed but 0.00001 becomes 1E-5.
  // 9.999999999999999e14 rounds to 1E15 at fifteen digits and so switches to exponent form.
  const Case cases[] = {
      {0, "0"},
      {2.5, "2.5"},
      {-7, "-7"},
      {1.0 / 3, "0.333333333333333"},
      {2.0 / 3, "0.666666666666667"},
      {0.1 + 0.2, "0.3"},
      {123456789012345.0, "123456789012345"},
      {1e15, "1E15"},
      {-1.5e20, "-1.5E20"},
      {0.0001, "0.0001"},
      {0.00001, "1E-5"},
      {1.25e-7, "1.25E-7"},
      {9.999999999999999e14, "1E15"},
      {std::numeric_limits<double>::quiet_NaN(), "NAN"},
      {std::numeric_limits<double>::infinity(), "INF"},
      {-std::numeric_limits<double>::infinity(), "-INF"},
  };
  for (const Case& c : cases) EXPECT_EQ(sltext::FormatGeneral(c.value), c.text) << c.value;
}

// Wraps the appending API so each case can compare a whole string.
std::string ObjectTextReal(double value) {
  std::string out;
  sltext::AppendObjectTextReal(out, value);
  return out;
}

TEST(NumberTextTest, ObjectTextRealFollowsThePatternAndKeepsSmallValues) {
  struct Case {
    double value;
    const char* text;
  };
  // The written form always has a decimal point and at least one digit after it.
  const Case cases[] = {
      {2, "2.0"},
      {-2, "-2.0"},
      {0, "0.0"},
      {-0.0, "-0.0"},
      {2.5, "2.5"},
      {0.1, "0.1"},
      // Fifteen significant digits, then at most fifteen decimals.
      {123.456, "123.456"},
      {12.3456, "12.3456"},
      {0.1 + 0.2, "0.3"},
      {1.0 / 3, "0.333333333333333"},
      {2.0 / 3, "0.666666666666667"},
      {1234567.1234567891, "1234567.12345679"},
      {0.9999999999999999, "1.0"},
      {0.0123456789012345678, "0.012345678901235"},
      {0.00001, "0.00001"},
      {1e17, "100000000000000000.0"},
      {123456789012345678.0, "123456789012346000.0"},
      // The pattern would lose these: 17 digits with an exponent instead.
      {1e18, "1.0000000000000000E+18"},
      {-2.5e300, "-2.5000000000000001E+300"},
      {1e-16, "9.9999999999999998E-17"},
      {1.2345678901234567e-5, "1.2345678901234568E-05"},
  };
  for (const Case& c : cases) EXPECT_EQ(ObjectTextReal(c.value), c.text) << c.value;
}

// The library's own conversions give the same text: fifteen significant
// digits from its scientific format, fifteen decimals from its fixed one
// below 0.1. Whatever is written reads back within 1e-12.
std::string Reference(double value) {
  // For magnitudes of 0.1 and up, the magnitude is printed with 14 digits after the point, which
  // gives fifteen significant digits, and the decimal point is then placed by the exponent.
  // Example: 123.456 gives "1.23456000000000e+02", so the digits are "123456000000000" and the
  // exponent is 2, which yields "123.456000000000". Trailing zeros are then trimmed down to one
  // digit after the point, giving "123.456".
  char buffer[64];
  const double magnitude = std::fabs(value);
  std::string text;
  if (magnitude < 0.1) {
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 15).ptr;
    text.assign(buffer, end);
  } else {
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific, 14).ptr;
    const std::string scientific(buffer, end);  // d.dddddddddddddde+xx
    // Joins the leading digit with the 14 digits after the point and skips the point itself.
    const std::string digits = scientific.substr(0, 1) + scientific.substr(2, 14);
    const int exponent = std::stoi(scientific.substr(scientific.find('e') + 1));
    // The sign is added by hand because only the magnitude was formatted.
    if (value < 0) text = "-";
    // From exponent 14 up, all fifteen digits come before the point and the rest is zero padding.
    // For example, 1e17 has exponent 17 and gets three zeros plus ".0".
    if (exponent >= 14) {
      text += digits + std::string(static_cast<size_t>(exponent - 14), '0') + ".0";
    } else if (exponent >= 0) {
      text += digits.substr(0, static_cast<size_t>(exponent) + 1) + "." + digits.substr(static_cast<size_t>(exponent) + 1);
    } else {
      // Reached only for magnitudes in [0.1, 1), which have exponent -1.
      text += "0." + digits;
    }
  }
  while (text.back() == '0' && text[text.size() - 2] != '.') text.pop_back();
  return text;
}

TEST(NumberTextTest, ObjectTextRealMatchesTheLibraryAndReadsBack) {
  // The fixed seed makes every run draw the same values. The exponents floor to the powers 10^-20
  // through 10^17, the mantissas lie in [1, 10), and the sign alternates with i.
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> exponent(-20, 18);
  std::uniform_real_distribution<double> mantissa(1, 10);
  for (int i = 0; i < 100000; ++i) {
    const double value = (i % 2 ? -1 : 1) * mantissa(random) * std::pow(10.0, std::floor(exponent(random)));
    const std::string text = ObjectTextReal(value);
    const auto back = sltext::ParseReal(text);
    ASSERT_EQ(back.status, ParseStatus::kOk) << text;
    // The text must read back to within a relative error of 1e-12 of the written value.
    ASSERT_LE(std::fabs(back.value - value), 1e-12 * std::fabs(value)) << text;
    // Only magnitudes from 1e-3 up to, but not including, 1e18 are compared with Reference.
    // Reference has no counterpart for the exponent form that object text uses from 1e18 upward.
    if (std::fabs(value) >= 1e-3 && std::fabs(value) < 1e18) {
      ASSERT_EQ(text, Reference(value)) << value;
    }
  }
}

}  // namespace
