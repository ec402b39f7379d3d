/*
 * Turns curve type names into display units. Each unit looks up its curve type in the curve
 * manager, then the base and display unit in the unit manager. When any step finds nothing, the
 * unit falls back to converting with a fixed scale.
 */
#include "curves/CurveUnits.h"

#include "curves/CurveManager.h"
#include "units/UnitManager.h"

double TCurveUnit::ToDisplay(double base) const {
  // Fallback example for Milliseconds, scale 1000: base 0.25 shows as 250, and FromDisplay turns
  // 250 back into 0.25.
  return unit_ != nullptr ? unit_->ToDisplay(base) : base * fallbackScale_;
}
double TCurveUnit::FromDisplay(double shown) const {
  return unit_ != nullptr ? unit_->FromDisplay(shown) : shown / fallbackScale_;
}

const TCurveType* TCurveUnits::CurveType(const std::string& name) const {
  const int index = manager_.IndexOfCurveType(name);
  return index >= 0 ? &manager_.GetCurveType(index) : nullptr;
}

TCurveUnit TCurveUnits::Unit(const std::string& baseName, const std::string& displayName) const {
  const TBaseUnit* base = units_ != nullptr ? units_->FindBaseUnit(baseName) : nullptr;
  // Without unit tables or a known base unit, the unit keeps only its name and scale 1, so values
  // pass through unchanged.
  return TCurveUnit(base != nullptr ? base->FindDisplayUnit(displayName) : nullptr, displayName);
}

TCurveUnit TCurveUnits::Setpoint(const std::string& curveType) const {
  const TCurveType* type = CurveType(curveType);
  // An unknown curve type gives a unit with an empty name and scale 1.
  return type != nullptr ? Unit(type->YAxisUnit.Name, type->YAxisUnit.DisplayUnit) : TCurveUnit();
}

TCurveUnit TCurveUnits::Derivative(const std::string& curveType) const {
  const TCurveType* type = CurveType(curveType);
  return type != nullptr ? Unit(type->YAxisUnit.DUnitName, type->YAxisUnit.DisplayDUnit) : TCurveUnit();
}

TCurveUnit TCurveUnits::SecondDerivative(const std::string& curveType) const {
  const TCurveType* type = CurveType(curveType);
  return type != nullptr ? Unit(type->YAxisUnit.DDUnitName, type->YAxisUnit.DisplayDDUnit) : TCurveUnit();
}

std::string TCurveUnits::Caption(const std::string& curveType) const {
  const TCurveType* type = CurveType(curveType);
  return type != nullptr ? type->Caption : curveType;
}

TCurveUnit TCurveUnits::Milliseconds() const {
  const TBaseUnit* time = units_ != nullptr ? units_->FindBaseUnit("Time") : nullptr;
  return TCurveUnit(time != nullptr ? time->FindDisplayUnit("ms") : nullptr, "ms", 1000);
}
