#pragma once
// An axis of the oscilloscope's plot in display units, and the linear map
// from its values to pixels (or page units) across a plot area.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

struct TPlotAxis {
  double Start = 0.0;
  double DivWidth = 1.0;  // display units per division, positive
  int Divisions = 10;
  uint32_t Color = 0;  // 0xRRGGBB
  std::string Unit;

  double Length() const { return DivWidth * Divisions; }
  double End() const { return Start + Length(); }
};

// pixel = Offset + value × Scale; a vertical map has a negative Scale
// (values grow upwards, pixels downwards).
struct TLinearMap {
  double Offset = 0.0;
  double Scale = 1.0;

  double operator()(double value) const { return Offset + value * Scale; }
  double Inverse(double pixel) const { return (pixel - Offset) / Scale; }

  // The axis from low to high pixel (left to right, or bottom to top
  // when high < low).
  static TLinearMap Of(const TPlotAxis& axis, double low, double high) {
    const double scale = (high - low) / axis.Length();
    return {low - axis.Start * scale, scale};
  }
};

// A sample index kept within 0..count − 1 while still a double, so a
// far-away edge cannot overflow the conversion; NaN is 0.
inline int ClampIndex(double index, int count) {
  if (std::isnan(index)) return 0;
  return static_cast<int>(std::clamp(index, 0.0, static_cast<double>(count - 1)));
}
