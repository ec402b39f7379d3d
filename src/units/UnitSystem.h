#pragma once
// The unit systems a value can be shown in. The selection is process-wide:
// chosen at start from the view configuration and written back at close.
#include <cstdint>
#include <string>
#include <string_view>

enum TUnitSystem : uint8_t { usSI = 0, usMetric = 1, usEnglish = 2, usImperial = 3 };

// Exact names only ("metric" is not "Metric"): raises
// "StrToUnitSystem: unit system with ID '<text>' not found".
TUnitSystem StrToUnitSystem(std::string_view text);
std::string UnitSystemToStr(TUnitSystem system);
