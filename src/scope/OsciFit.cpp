#include "scope/OsciFit.h"

void FitDisplay(const TGeneralSettings& effective, const std::vector<TChanData>& channels, double firstSampleTime,
                TDisplaySettings& display) {
  // Every axis is computed before any is written: a channel that cannot be
  // fitted leaves the display as it was.
  TDisplaySettings fitted = display;
  fitted.AxisX.Offset = firstSampleTime;
  fitted.AxisX.DivWidth = effective.RecTime / 10.0;
  for (size_t c = 0; c < channels.size() && c < fitted.Channels.size(); ++c) {
    if (!channels[c].Enabled) continue;
    double min = 0.0, max = 0.0;
    channels[c].GetMaxMin(min, max);
    double start = min - 0.5, length = 1.0;
    if (max != min) {
      const double margin = (max - min) / 40.0;
      start = min - margin;
      length = (max + margin) - start;
    }
    TAxisDisplayInfo& axis = fitted.Channels[c];
    axis.DivWidth = length / 8.0;
    axis.Offset = start + length / 2.0;  // the axis is kept by its centre
  }
  display = fitted;
}
