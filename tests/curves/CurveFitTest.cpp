// The curve view's fit of a y axis to a curve's values: whole divisions
// with a margin for a range wider than the divisions, a finer division
// for a narrow one, and a constant curve centred.
#include <gtest/gtest.h>

#include "curves/CurveViewModel.h"

namespace {

TEST(CurveFit, FitsTheValuesIntoTheDivisions) {
  struct Case {
    double min, max;
    int k;
    double divValue, origin;
  };
  const Case cases[] = {
      {0, 40, 8, 6, -2},           // whole divisions, 5 % below the values
      {5, 5, 8, 1, 1},             // a constant centred on a division of 1
      {0, 0, 8, 1, -4},
      {-0.2, 9.8, 8, 2, -1},       // cut toward 0 above min: one lower
      {10, 18, 8, 1.1, 9.6},       // R = k: the finer division
      {1, 3, 8, 0.275, 0.9},       // narrow: R / k with 10 % more
      {0.25, 0.25, 8, 0.25, -0.75},  // a small constant: its own size per division
      {-0.5, -0.5, 8, 0.5, -2.5},  // the same below 0, the division kept positive
  };
  for (const Case& c : cases) {
    const TAxisFit fit = FitAxis(c.min, c.max, c.k);
    EXPECT_DOUBLE_EQ(fit.DivValue, c.divValue) << c.min << ".." << c.max;
    EXPECT_DOUBLE_EQ(fit.Origin, c.origin) << c.min << ".." << c.max;
  }
}

}  // namespace
