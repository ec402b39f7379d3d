#pragma once
// The base units shared by the whole program (time, length, ...), each with
// the display units it can be shown in, read once from the installation's
// "Units.stx"; and the process-wide unit system. Created by start-up; the
// oscilloscope and the curves look their units up here.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/AsciiText.h"
#include "units/UnitSystem.h"

class TStorageManager;

class TDisplayUnit {
 public:
  TDisplayUnit(std::string name, double offset, double scale, std::string unitSystem)
      : name_(std::move(name)), offset_(offset), scale_(scale), unitSystem_(std::move(unitSystem)) {}
  const std::string& Name() const { return name_; }
  double Offset() const { return offset_; }
  double Scale() const { return scale_; }
  const std::string& UnitSystem() const { return unitSystem_; }

  double ToDisplay(double base) const { return base * scale_ + offset_; }
  // A scale of 0 raises a conversion error instead of dividing by it.
  double FromDisplay(double shown) const;

 private:
  std::string name_;
  double offset_, scale_;
  std::string unitSystem_;
};

class TBaseUnit {
 public:
  TBaseUnit(std::string name, std::string caption) : name_(std::move(name)), caption_(std::move(caption)) {}
  const std::string& Name() const { return name_; }
  const std::string& Caption() const { return caption_; }
  // In file order.
  const std::vector<TDisplayUnit>& DisplayUnits() const { return displayUnits_; }
  const TDisplayUnit* FindDisplayUnit(std::string_view name) const;
  void AddDisplayUnit(TDisplayUnit unit) { displayUnits_.push_back(std::move(unit)); }

 private:
  std::string name_, caption_;
  std::vector<TDisplayUnit> displayUnits_;
};

class TUnitManager {
 public:
  // errorSink shows a loading error to the user (a message box).
  TUnitManager(TStorageManager& storage, std::function<void(const std::string&)> errorSink);

  // Adds the base units of the named file that are not yet known; a second
  // unit of a known name is ignored with its display units. An error is
  // shown, and the units read before it stay.
  void LoadBaseUnits(std::string_view name);
  const TBaseUnit* FindBaseUnit(std::string_view name) const;
  // By name, sorted as the names compare without regard to case.
  std::vector<std::string> BaseUnitNames() const;

  TUnitSystem UnitSystem() const { return unitSystem_; }
  void SetUnitSystem(TUnitSystem system) { unitSystem_ = system; }

 private:
  TStorageManager& storage_;
  std::function<void(const std::string&)> errorSink_;
  std::map<std::string, TBaseUnit, platform::AsciiLess> baseUnits_;
  TUnitSystem unitSystem_ = usSI;
};
