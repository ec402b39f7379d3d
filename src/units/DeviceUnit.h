#pragma once
// A unit the drive's modules define for their parameters: how a raw value
// reads in each unit system. The English system shows raw values as they
// are.
#include <cstdint>
#include <string>
#include <string_view>

#include "units/UnitSystem.h"

class TSLDictionary;

struct TUnitInfo {
  std::string Caption;
  double Offset = 0;
  double Scale = 1;
};

class TDeviceUnit {
 public:
  // From a module's unit definition; every key must be there (the
  // dictionary's own error names a missing one).
  explicit TDeviceUnit(const TSLDictionary& definition);
  TDeviceUnit(int64_t uuid, std::string unitName, TUnitInfo imperial, TUnitInfo metric, TUnitInfo si);

  int64_t UUID() const { return uuid_; }
  const std::string& UnitName() const { return unitName_; }

  TUnitInfo GetUnitInfo(TUnitSystem system) const;
  std::string GetCaption(TUnitSystem system) const { return GetUnitInfo(system).Caption; }

  double ToReal(TUnitSystem system, int64_t raw) const;
  std::string ToText(TUnitSystem system, int64_t raw) const;
  // The nearest integer, halves to even. A scale of 0, a result outside the
  // 64-bit range or a text that is no number raise a conversion error.
  int64_t FromReal(TUnitSystem system, double value) const;
  int64_t FromText(TUnitSystem system, std::string_view text) const;

 private:
  int64_t uuid_;
  std::string unitName_;
  TUnitInfo imperial_, metric_, si_;
};
