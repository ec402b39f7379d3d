// Label numbers through picture formats: digits always or only when they
// count, grouping, sections, quoted text and exponents.
#include <gtest/gtest.h>

#include "app/print/PictureFormat.h"

namespace {

TEST(PictureFormat, FormatsByTheFormatsPlaceholders) {
  struct Case {
    double value;
    const char* format;
    const char* text;
  };
  const Case cases[] = {
      {1.5, "0.00", "1.50"},
      {-1.5, "0.00", "-1.50"},
      {2.345, "0.0", "2.3"},  // 2.345 lies below 2.35 as a double
      {-0.001, "0.00", "0.00"},  // no sign on a value shown as zero
      {0.5, "#.##", ".5"},
      {0, "#.##", ""},
      {5, "000", "005"},
      {1234567.891, "#,##0.0", "1,234,567.9"},
      {2147483647, "0.00", "2147483647.00"},
      {12, "0 'ms'", "12 ms"},
      {-3, "0;(0)", "(3)"},
      {0, "0.0;-0.0;\"zero\"", "zero"},
      {1234, "0.00E+00", "1.23E+03"},
      {0.00126, "0.0E-0", "1.3E-3"},
      {0.1, "", "0.1"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatPicture(c.value, c.format), c.text) << c.value << " in " << c.format;
}

}  // namespace
