#pragma once
// One recorded channel as the plot reads it: sample i at time
// FirstSampleTime + i × SamplePeriod and value GetValue(i), the time in the
// x axis's display unit. The physical values are worked out once per
// recording (Load), not on every redraw: a million samples are read many
// times while the engineer zooms and pans. Owned by the plot, one per
// channel; the main thread only.
#include <cstddef>
#include <vector>

class TChanData;
class TDisplayUnit;

class TOsciChannelViewer {
 public:
  // Takes the channel's values and its place in time; a channel without a
  // positive sample period has no points (its samples have no place).
  // timeUnit null: seconds.
  void Load(const TChanData& channel, const TDisplayUnit* timeUnit);
  void Clear();

  int Count() const { return static_cast<int>(values_.size()); }
  double First() const { return first_; }    // display unit
  double Period() const { return period_; }  // display unit
  double X(int index) const { return first_ + index * period_; }
  double Y(int index) const { return values_[static_cast<size_t>(index)]; }
  const std::vector<double>& Values() const { return values_; }

  // The sample to start drawing at for the given x: the nearest one, kept
  // within the samples (x left of the first or past the last sample).
  // Raises "no samples" when there are none.
  int StartIndex(double x) const;

 private:
  std::vector<double> values_;
  double first_ = 0.0;
  double period_ = 1.0;
};
