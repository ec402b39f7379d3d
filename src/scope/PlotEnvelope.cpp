#include "scope/PlotEnvelope.h"

#include <algorithm>
#include <cmath>

namespace {

// Below this many pixels per sample a column holds more than two samples.
constexpr double kEnvelopeBelow = 0.5;

}  // namespace

void AppendGraphPoints(const std::vector<double>& values, double first, double period, const TLinearMap& horizontal,
                       const TLinearMap& vertical, const TDrawRect& area, std::vector<TDrawPoint>& points) {
  const int count = static_cast<int>(values.size());
  if (count == 0 || !(period > 0)) return;
  // Sample i is at pixel column a + i × b.
  const double a = horizontal(first);
  const double b = period * horizontal.Scale;
  if (!(b > 0) || !std::isfinite(a) || !std::isfinite(b)) return;
  if (a + (count - 1) * b < area.X - 1 || a > area.Right() + 1) return;
  // The last sample left of the area and the first right of it: their
  // lines cross its edges.
  const int from = ClampIndex(std::floor((area.X - a) / b), count);
  const int to = ClampIndex(std::ceil((area.Right() - a) / b), count);

  if (b >= kEnvelopeBelow) {
    for (int i = from; i <= to; ++i) points.push_back({a + i * b, vertical(values[static_cast<size_t>(i)])});
    return;
  }
  const auto column = [&](int i) { return std::floor(a + i * b); };
  int start = from;
  while (start <= to) {
    const double c = column(start);
    // The first sample of the next column: estimated, then corrected so
    // it agrees with column() at the boundary.
    int end = ClampIndex(std::ceil((c + 1 - a) / b), count);
    while (end > start + 1 && column(end - 1) > c) --end;
    while (end <= to && column(end) <= c) ++end;
    end = std::min(end, to + 1);
    double low = values[static_cast<size_t>(start)];
    double high = low;
    for (int i = start + 1; i < end; ++i) {
      const double v = values[static_cast<size_t>(i)];
      low = v < low ? v : low;
      high = v > high ? v : high;
    }
    // Entered at the end nearer to where the line stands, so the joins
    // stay short and each run is painted once.
    const double x = c + 0.5;
    const double lowY = vertical(low), highY = vertical(high);
    const bool lowFirst = points.empty() || std::abs(points.back().Y - lowY) <= std::abs(points.back().Y - highY);
    points.push_back({x, lowFirst ? lowY : highY});
    if (high != low) points.push_back({x, lowFirst ? highY : lowY});
    start = end;
  }
}

void AppendXYPoints(const std::vector<double>& xs, const std::vector<double>& ys, const TLinearMap& horizontal,
                    const TLinearMap& vertical, std::vector<TDrawPoint>& points) {
  const size_t count = std::min(xs.size(), ys.size());
  double lastX = NAN, lastY = NAN;
  for (size_t i = 0; i < count; ++i) {
    const double x = horizontal(xs[i]);
    const double y = vertical(ys[i]);
    const double pixelX = std::floor(x), pixelY = std::floor(y);
    if (pixelX == lastX && pixelY == lastY && i + 1 < count) continue;
    points.push_back({x, y});
    lastX = pixelX;
    lastY = pixelY;
  }
}
