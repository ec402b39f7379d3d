#pragma once
// One graph of the diagram control. The control knows nothing about what
// it plots: while it paints, it asks the graph's owner where to start
// (OnSetFirst, with the x value at the plot's left edge) and then for one
// point after the other (OnGetValue) until a point reaches the right edge
// or the owner has no more. The owner keeps the graph object; the control
// only borrows it for a slot.
#include <cstdint>
#include <functional>
#include <optional>

struct TGraphPoint {
  double X = 0;
  double Y = 0;
};

class TGraphObject {
 public:
  std::function<void(double x)> OnSetFirst;
  // The next point, or none when the graph has no more.
  std::function<std::optional<TGraphPoint>()> OnGetValue;
  // An inactive graph delivers no points.
  bool Active = true;
  // The pen colour as the program keeps colours (R | G << 8 | B << 16):
  // 255 is red.
  uint32_t Color = 0;
  // The y values belong to the second y axis (right) instead of the first.
  bool UseY2 = false;
};
