/*
 * Turns a channel's raw samples into physical values once, stores its start time and sample period
 * in the display unit, and maps an x position to the nearest sample.
 */
#include "scope/OsciChannelViewer.h"

#include <algorithm>
#include <cmath>

#include "runtime/Exception.h"
#include "scope/ChanData.h"
#include "scope/PlotAxis.h"
#include "units/UnitManager.h"

void TOsciChannelViewer::Load(const TChanData& channel, const TDisplayUnit* timeUnit) {
  Clear();
  const double scale = timeUnit != nullptr ? timeUnit->Scale() : 1.0;
  const double offset = timeUnit != nullptr ? timeUnit->Offset() : 0.0;
  first_ = channel.FirstSampleTime * scale + offset;
  period_ = channel.SamplePeriod * scale;
  if (!(period_ > 0) || !std::isfinite(period_) || !std::isfinite(first_)) return;
  values_.resize(static_cast<size_t>(channel.Count()));
  for (int i = 0; i < channel.Count(); ++i) values_[static_cast<size_t>(i)] = channel.GetValue(i);
}

void TOsciChannelViewer::Clear() {
  values_.clear();
  first_ = 0.0;
  period_ = 1.0;
}

int TOsciChannelViewer::StartIndex(double x) const {
  if (values_.empty()) throw Exception("TOsciChannelViewer.StartIndex: no samples");
  // Example: first 0, period 2, x 5 gives 2.5, which rounds to 2 in the default mode and is then
  // kept in range.
  return ClampIndex(std::nearbyint((x - first_) / period_), Count());
}
