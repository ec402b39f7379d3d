/*
 * Converts unit systems to and from their names, where a name's position in kNames is the enum
 * value, so "English" gives usEnglish (2).
 */
#include "units/UnitSystem.h"

#include "runtime/Exception.h"

namespace {
constexpr const char* kNames[] = {"SI", "Metric", "English", "Imperial"};
}

TUnitSystem StrToUnitSystem(std::string_view text) {
  for (uint8_t system = 0; system < 4; ++system)
    if (text == kNames[system]) return static_cast<TUnitSystem>(system);
  throw Exception("StrToUnitSystem: unit system with ID '" + std::string(text) + "' not found");
}

std::string UnitSystemToStr(TUnitSystem system) {
  if (system > usImperial) throw Exception("UnitSystemToStr: no unit system " + std::to_string(system));
  return kNames[system];
}
