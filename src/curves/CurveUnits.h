#pragma once
// The units the curve windows show a curve in: its setpoints and their
// first and second derivative in the display units its curve type names,
// and times in ms. A unit the installation does not know shows values in
// base units under the display unit's name (ms stay ms), so a window never
// fails for a missing table entry.
#include <string>

class TCurveManager;
class TDisplayUnit;
class TUnitManager;
struct TCurveType;

class TCurveUnit {
 public:
  TCurveUnit() = default;
  // fallbackScale converts when the unit is not known.
  TCurveUnit(const TDisplayUnit* unit, std::string name, double fallbackScale = 1)
      : unit_(unit), name_(std::move(name)), fallbackScale_(fallbackScale) {}
  const std::string& Name() const { return name_; }
  double ToDisplay(double base) const;
  double FromDisplay(double shown) const;

 private:
  const TDisplayUnit* unit_ = nullptr;
  std::string name_;
  double fallbackScale_ = 1;
};

class TCurveUnits {
 public:
  // units may be nullptr (no unit tables): every value is shown as it is.
  TCurveUnits(const TCurveManager& manager, const TUnitManager* units) : manager_(manager), units_(units) {}

  const TCurveManager& Manager() const { return manager_; }
  // The curve type of that name, or nullptr.
  const TCurveType* CurveType(const std::string& name) const;
  TCurveUnit Setpoint(const std::string& curveType) const;
  TCurveUnit Derivative(const std::string& curveType) const;
  TCurveUnit SecondDerivative(const std::string& curveType) const;
  // The curve type's "Caption", or its name when the table lacks it.
  std::string Caption(const std::string& curveType) const;
  // "ms" of "Time".
  TCurveUnit Milliseconds() const;

 private:
  TCurveUnit Unit(const std::string& baseName, const std::string& displayName) const;

  const TCurveManager& manager_;
  const TUnitManager* units_;
};
