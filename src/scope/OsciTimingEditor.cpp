/*
 * Edits the timing fields of one TGeneralSettings in place. Typed text is turned into seconds
 * through the field's display unit and snapped to whole dividers of the drive's base period. Each
 * setter returns "" on success and a message otherwise. A refused recording time still writes its
 * bound, while other refusals leave the settings untouched. The sample period is never stored: it
 * is derived as RecTime / (NrOfSamples − 1), so changing it rewrites RecTime. Check repeats the
 * limits on the whole settings through ComputeTiming.
 */
#include "scope/OsciTimingEditor.h"

#include <algorithm>
#include <cmath>

#include "scope/OsciNumberText.h"
#include "scope/OsciSettings.h"
#include "scope/OsciTiming.h"

namespace {

const std::string kNoUnit;

std::string NotANumber(const char* field, const std::string& text) {
  return std::string(field) + ": '" + text + "' is not a number.";
}

std::string NotWhole(const char* field, const std::string& text) {
  return std::string(field) + ": '" + text + "' is not a whole number.";
}

}  // namespace

TOsciTimingEditor::TOsciTimingEditor(TGeneralSettings& settings, const TBaseUnit* time) : s_(settings) {
  if (time != nullptr) units_ = time->DisplayUnits();
  // Keeps units_ from ever being empty, so units_.front() in UnitNamed and below always exists.
  if (units_.empty()) units_.emplace_back("s", 0.0, 1.0, "SI");
  for (const TDisplayUnit& unit : units_) unitNames_.push_back(unit.Name());
  // A saved unit name that the time unit does not list is replaced by the first listed unit, so
  // the name shown next to a field matches the unit UnitNamed converts with.
  for (TField field : {tfRecTime, tfSamplePeriod, tfDelValue})
    if (std::find(unitNames_.begin(), unitNames_.end(), UnitOf(field)) == unitNames_.end())
      UnitOf(field) = unitNames_.front();
}

// When IncrTime is zero, negative or not finite, 1 s is used instead, so the divisions by Base
// below never divide by zero.
double TOsciTimingEditor::Base() const { return s_.IncrTime > 0 && std::isfinite(s_.IncrTime) ? s_.IncrTime : 1.0; }

int64_t TOsciTimingEditor::MaxSamples() const {
  // When the drive's count is not positive, kMaxWord alone bounds the number of samples.
  return s_.MaxSamples > 0 ? std::min<int64_t>(s_.MaxSamples, kMaxWord) : kMaxWord;
}

// The shortest recording, every sample one base period apart: 100 samples at a 1 ms base give 99
// ms.
double TOsciTimingEditor::MinRecTime() const { return std::max(1, s_.NrOfSamples - 1) * Base(); }

// --- Units.

std::string& TOsciTimingEditor::UnitOf(TField field) const {
  if (field == tfRecTime) return s_.RecTimeDispUnit;
  if (field == tfSamplePeriod) return s_.SamplePeriodDispUnit;
  // Every other field maps here, so Unit returns the empty kNoUnit for fields without a unit, and
  // SetUnit refuses those fields.
  return s_.DelTimeDispUnit;
}

const std::string& TOsciTimingEditor::Unit(TField field) const {
  return field == tfRecTime || field == tfSamplePeriod || field == tfDelValue ? UnitOf(field) : kNoUnit;
}

bool TOsciTimingEditor::SetUnit(TField field, const std::string& name) {
  if (Unit(field).empty() || std::find(unitNames_.begin(), unitNames_.end(), name) == unitNames_.end()) return false;
  UnitOf(field) = name;
  return true;
}

const TDisplayUnit& TOsciTimingEditor::UnitNamed(const std::string& name) const {
  for (const TDisplayUnit& unit : units_)
    if (unit.Name() == name) return unit;
  // An unknown name converts with the first unit.
  return units_.front();
}

std::string TOsciTimingEditor::Shown(TField field, double seconds) const {
  return G8Text(UnitNamed(UnitOf(field)).ToDisplay(seconds)) + " " + UnitOf(field);
}

// --- Texts.

std::string TOsciTimingEditor::Text(TField field) const {
  switch (field) {
    case tfRecTime:
      return TimeText(UnitNamed(UnitOf(field)).ToDisplay(s_.RecTime));
    case tfNrOfSamples:
      return std::to_string(s_.NrOfSamples);
    case tfSamplePeriod:
      return TimeText(UnitNamed(UnitOf(field)).ToDisplay(s_.RecTime / std::max(1, s_.NrOfSamples - 1)));
    case tfPretValue:
      return std::to_string(s_.PretValue);
    case tfDelValue:
      return TimeText(UnitNamed(UnitOf(field)).ToDisplay(s_.DelValue));
  }
  return {};
}

std::string TOsciTimingEditor::Set(TField field, const std::string& text) {
  switch (field) {
    case tfRecTime:
      return SetRecTime(text);
    case tfNrOfSamples:
      return SetNrOfSamples(text);
    case tfSamplePeriod:
      return SetSamplePeriod(text);
    case tfPretValue:
      return SetPretValue(text);
    case tfDelValue:
      return SetDelValue(text);
  }
  return {};
}

std::string TOsciTimingEditor::SetRecTime(const std::string& text) {
  const std::optional<double> shown = ReadReal(text);
  if (!shown) return NotANumber("Recording time", text);
  const double minimum = MinRecTime();
  // The typed time becomes a whole multiple of MinRecTime. With 100 samples, a 1 ms base and 250
  // ms typed, 250 / 99 rounds to 3, so RecTime becomes 297 ms.
  const double divider = std::nearbyint(UnitNamed(s_.RecTimeDispUnit).FromDisplay(*shown) / minimum);
  // Written as a negation so that a NaN divider is refused too; the bound is stored so that the
  // redrawn field shows the limit.
  if (!(divider >= 1)) {
    s_.RecTime = minimum;
    return "Recording time must be greater than " + Shown(tfRecTime, minimum);
  }
  if (divider > kMaxWord) {
    s_.RecTime = minimum * kMaxWord;
    return "Recording time must be less than " + Shown(tfRecTime, s_.RecTime);
  }
  s_.RecTime = minimum * divider;
  return {};
}

std::string TOsciTimingEditor::SetNrOfSamples(const std::string& text) {
  const std::optional<int64_t> count = ReadWhole(text);
  if (!count) return NotWhole("Number of samples", text);
  if (*count < 2) return "The minimal number of samples is 2.";
  if (*count > MaxSamples()) return "The maximal number of samples is " + std::to_string(MaxSamples()) + ".";
  // Old counts below 2 are treated as 2, so old − 1 is never zero.
  const int32_t old = std::max(2, s_.NrOfSamples);
  // Scales RecTime by the change in intervals so the sample period stays: going from 100 to 200
  // samples turns 99 ms into 199 ms.
  s_.RecTime *= static_cast<double>(*count - 1) / (old - 1);
  s_.NrOfSamples = static_cast<int32_t>(*count);
  // The sample period stays; a recording time that was no whole divider
  // becomes the nearest one the recorder can do.
  const double divider = std::nearbyint(s_.RecTime / MinRecTime());
  // The clamp keeps a non-finite or out-of-range divider from reaching RecTime.
  s_.RecTime = MinRecTime() * std::clamp(std::isfinite(divider) ? divider : 1.0, 1.0, double(kMaxWord));
  return {};
}

std::string TOsciTimingEditor::SetSamplePeriod(const std::string& text) {
  const std::optional<double> shown = ReadReal(text);
  if (!shown) return NotANumber("Sample period", text);
  const double period = UnitNamed(s_.SamplePeriodDispUnit).FromDisplay(*shown);
  // The base as shown may be a little below the base itself.
  if (!(period >= Base() * (1 - 1e-9))) return "The minimal sample period is " + Shown(tfSamplePeriod, Base());
  // With a 1 ms base, a typed 2.4 ms rounds to divider 2, so RecTime becomes MinRecTime × 2, which
  // Text then shows as a 2 ms period.
  const double divider = std::max(1.0, std::nearbyint(period / Base()));
  if (divider > kMaxWord) return "The maximal sample period is " + Shown(tfSamplePeriod, Base() * kMaxWord);
  s_.RecTime = MinRecTime() * divider;
  return {};
}

std::string TOsciTimingEditor::SetPretValue(const std::string& text) {
  const std::optional<int64_t> percent = ReadWhole(text);
  if (!percent) return NotWhole("Pretrigger", text);
  if (*percent < 0 || *percent > 100) return "Pretrigger value must be between 0 and 100 %";
  s_.PretValue = static_cast<int32_t>(*percent);
  return {};
}

std::string TOsciTimingEditor::SetDelValue(const std::string& text) {
  const std::optional<double> shown = ReadReal(text);
  if (!shown) return NotANumber("Delay", text);
  const double delay = UnitNamed(s_.DelTimeDispUnit).FromDisplay(*shown);
  if (delay < 0) return "Delay must be positiv!";
  // The check runs on a copy with Delay forced on, so a delay typed while its box is unchecked is
  // still limited, and s_ changes only when the check passes.
  TGeneralSettings trial = s_;
  trial.Delay = true;
  // Rounded to whole base periods: with a 1 ms base, 2.6 ms becomes 3 ms.
  trial.DelValue = std::nearbyint(delay / Base()) * Base();
  const TOsciTiming timing = ComputeTiming(trial, Base());
  if (timing.DelaySamples > kMaxDelaySamples) {
    // The delay that gives exactly kMaxDelaySamples once the pretrigger time is counted back in,
    // since DelaySamples = (DelayTime − PretriggerTime) / SamplePeriod.
    const double longest = kMaxDelaySamples * timing.SamplePeriod + timing.PretriggerTime;
    return "Delay must be at most " + Shown(tfDelValue, longest);
  }
  s_.DelValue = trial.DelValue;
  return {};
}

// --- OK.

std::string TOsciTimingEditor::Check() const {
  // Runs on the settings as they stand, so it catches combinations that no single setter refused.
  // For example, lowering the pretrigger after the delay was accepted raises DelaySamples, and
  // SetPretValue does not check that.
  if (s_.NrOfSamples < 2) return "The minimal number of samples is 2.";
  if (s_.NrOfSamples > MaxSamples()) return "The maximal number of samples is " + std::to_string(MaxSamples()) + ".";
  const TOsciTiming timing = ComputeTiming(s_, Base());
  if (timing.Divider > kMaxWord) return "Recording time must be less than " + Shown(tfRecTime, MinRecTime() * kMaxWord);
  // One more sample is allowed below the trigger than above it: the range is −kMaxDelaySamples − 1
  // to kMaxDelaySamples.
  if (timing.DelaySamples > kMaxDelaySamples || timing.DelaySamples < -kMaxDelaySamples - 1)
    return "Delay and pretrigger must stay within " + std::to_string(kMaxDelaySamples) + " samples of the trigger.";
  return {};
}
