/*
 * Formats seconds for display: DecimalText prints at most eight decimals without trailing zeros,
 * and TimeText converts through a named display unit of time, falling back to seconds.
 */
#include "scope/OsciTimeText.h"

#include <cmath>
#include <cstdio>

#include "script/NumberText.h"
#include "units/UnitManager.h"

std::string DecimalText(double value) {
  // Beyond fifteen digits the fixed pattern would print noise.
  if (!std::isfinite(value) || std::fabs(value) >= 1e15) return sltext::FormatGeneral(value);
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%.8f", value);
  std::string text = buffer;
  // 0.5 prints "0.50000000" and becomes "0.5"; 10 becomes "10." and then "10"; -1e-9 becomes
  // "-0.00000000", then "-0", then "0".
  text.erase(text.find_last_not_of('0') + 1);
  if (text.back() == '.') text.pop_back();
  return text == "-0" ? "0" : text;
}

std::string TimeText(double seconds, const std::string& unit, const TBaseUnit* time) {
  const TDisplayUnit* display = time != nullptr ? time->FindDisplayUnit(unit) : nullptr;
  if (display == nullptr) return DecimalText(seconds) + " s";
  return DecimalText(display->ToDisplay(seconds)) + " " + display->Name();
}
