/*
 * Turns a drive's raw integer values into real values in one of three unit systems, with real =
 * raw * Scale + Offset, and turns real values or text back into raw values by the inverse with
 * rounding. Each system's caption, offset and scale come from a definition dictionary or are
 * passed in directly.
 */
#include "units/DeviceUnit.h"

#include <cmath>

#include "script/NumberText.h"
#include "script/SLDictionary.h"
#include "script/ScriptErrors.h"

namespace {

// Reads keys such as "MetricCaption", "MetricOffset" and "MetricScale".
TUnitInfo InfoOf(const TSLDictionary& definition, const std::string& prefix) {
  return {definition.GetStringWithName(prefix + "Caption"), definition.GetRealWithName(prefix + "Offset"),
          definition.GetRealWithName(prefix + "Scale")};
}

}  // namespace

TDeviceUnit::TDeviceUnit(const TSLDictionary& definition)
    : TDeviceUnit(definition.GetIntegerWithName("UUID"), definition.GetStringWithName("UnitName"),
                  InfoOf(definition, "Imperial"), InfoOf(definition, "Metric"), InfoOf(definition, "SI")) {}

TDeviceUnit::TDeviceUnit(int64_t uuid, std::string unitName, TUnitInfo imperial, TUnitInfo metric, TUnitInfo si)
    : uuid_(uuid), unitName_(std::move(unitName)), imperial_(std::move(imperial)), metric_(std::move(metric)),
      si_(std::move(si)) {}

TUnitInfo TDeviceUnit::GetUnitInfo(TUnitSystem system) const {
  switch (system) {
    case usSI:
      return si_;
    case usMetric:
      return metric_;
    case usImperial:
      return imperial_;
    default:
      // Any other system gets the default info: an empty caption, Scale 1 and Offset 0, so raw
      // values pass through unchanged.
      return TUnitInfo{};
  }
}

double TDeviceUnit::ToReal(TUnitSystem system, int64_t raw) const {
  const TUnitInfo info = GetUnitInfo(system);
  // With Scale 0.1 and Offset -40, a raw 250 reads as -15.
  return static_cast<double>(raw) * info.Scale + info.Offset;
}

std::string TDeviceUnit::ToText(TUnitSystem system, int64_t raw) const {
  return sltext::FormatGeneral(ToReal(system, raw));
}

int64_t TDeviceUnit::FromReal(TUnitSystem system, double value) const {
  const TUnitInfo info = GetUnitInfo(system);
  // The inverse of ToReal: (-15 - (-40)) / 0.1 = 250; nearbyint rounds in the current mode, halves
  // to even by default, and a scale of 0 is rejected just below.
  const double rounded = std::nearbyint((value - info.Offset) / info.Scale);
  if (info.Scale == 0 || !sltext::InInt64Range(rounded))
    throw EConvertError("TDeviceUnit.FromReal: " + sltext::FormatGeneral(value) + " " + info.Caption +
                        " has no raw value in unit " + unitName_);
  return static_cast<int64_t>(rounded);
}

int64_t TDeviceUnit::FromText(TUnitSystem system, std::string_view text) const {
  const sltext::RealParse parsed = sltext::ParseReal(text);
  // Text that does not parse is rejected before any conversion.
  if (parsed.status != sltext::ParseStatus::kOk)
    throw EConvertError("'" + std::string(text) + "' is not a valid floating point value");
  return FromReal(system, parsed.value);
}
