#pragma once
// The timing fields of the settings dialog ("General" and "Advanced"):
// recording time, number of samples and sample period, each recomputing the
// others, the pretrigger and the delay, with the time units they are shown
// in. Works on the dialog's copy of the settings. A refused text leaves the
// value as the message says (kept, or the nearest allowed put back), so the
// field shows the right text again afterwards.
#include <cstdint>
#include <string>
#include <vector>

#include "units/UnitManager.h"

struct TGeneralSettings;

class TOsciTimingEditor {
 public:
  enum TField : uint8_t { tfRecTime, tfNrOfSamples, tfSamplePeriod, tfPretValue, tfDelValue };
  // The recorder's 16-bit fields: samples, divider and delay in samples.
  static constexpr int64_t kMaxWord = 0xFFFF;
  static constexpr int64_t kMaxDelaySamples = 0x7FFF;

  // time: the "Time" base unit with the display units offered; without it
  // only seconds. A unit the settings name that is not offered becomes the
  // first one offered.
  TOsciTimingEditor(TGeneralSettings& settings, const TBaseUnit* time);

  std::string Text(TField field) const;
  // "" when the text was taken, else the message for the engineer.
  std::string Set(TField field, const std::string& text);

  // The display units of the time fields (tfRecTime, tfSamplePeriod,
  // tfDelValue); a name not offered is ignored (false).
  const std::vector<std::string>& UnitNames() const { return unitNames_; }
  const std::string& Unit(TField field) const;
  bool SetUnit(TField field, const std::string& name);
  // The offered unit of that name, else the first one offered.
  const TDisplayUnit& UnitNamed(const std::string& name) const;

  // What OK must refuse in settings that no edit checked (loaded ones, or
  // a delay that a shorter sample period pushed out of range); "" when fine.
  std::string Check() const;

  // The drive's base sample period, seconds.
  double Base() const;
  int64_t MaxSamples() const;

 private:
  std::string SetRecTime(const std::string& text);
  std::string SetNrOfSamples(const std::string& text);
  std::string SetSamplePeriod(const std::string& text);
  std::string SetPretValue(const std::string& text);
  std::string SetDelValue(const std::string& text);
  std::string& UnitOf(TField field) const;
  std::string Shown(TField field, double seconds) const;  // value and unit
  double MinRecTime() const;

  TGeneralSettings& s_;
  std::vector<TDisplayUnit> units_;
  std::vector<std::string> unitNames_;
};
