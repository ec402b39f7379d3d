#include "scope/OsciTiming.h"

#include <algorithm>
#include <cmath>

#include "scope/OsciSettings.h"

TOsciTiming ComputeTiming(const TGeneralSettings& s, double base) {
  TOsciTiming t;
  const double intervals = std::max(1, s.NrOfSamples - 1);
  const double divider = base > 0 ? std::nearbyint(s.RecTime / (intervals * base)) : 1;
  t.Divider = std::isfinite(divider) && divider >= 1 ? static_cast<int64_t>(std::min(divider, 1e15)) : 1;
  t.SamplePeriod = static_cast<double>(t.Divider) * base;
  t.RecTime = intervals * t.SamplePeriod;
  if (t.SamplePeriod <= 0) return t;
  if (s.Pretrigger) t.PretriggerTime = t.SamplePeriod * std::nearbyint(s.PretValue * s.NrOfSamples / 100.0);
  if (s.Delay) t.DelayTime = std::nearbyint(s.DelValue / t.SamplePeriod) * t.SamplePeriod;
  // A delay typed in hours must not overflow the count; what the recorder
  // cannot take is refused by the settings dialog, not wrapped here.
  const double samples = std::nearbyint((t.DelayTime - t.PretriggerTime) / t.SamplePeriod);
  t.DelaySamples = std::isnan(samples) ? 0 : static_cast<int64_t>(std::clamp(samples, -1e18, 1e18));
  return t;
}
