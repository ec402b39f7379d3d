/*
 * Formats and parses numbers for the oscilloscope's windows: times printed with eight fixed
 * decimals and then trimmed, a time converted into a named display unit, "%0.8g" text, and trimmed
 * real or decimal whole-number input that yields nullopt unless the parser reports success.
 */
#include "scope/OsciNumberText.h"

#include <cmath>
#include <cstdio>
#include <string_view>

#include "platform/AsciiText.h"
#include "script/NumberText.h"
#include "units/UnitManager.h"

std::string TimeText(double value) {
  // Beyond fifteen digits the fixed pattern would print noise.
  if (!std::isfinite(value) || std::fabs(value) >= 1e15) return sltext::FormatGeneral(value);
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%.8f", value);
  std::string text = buffer;
  // 2.5 prints "2.50000000" and trims to "2.5"; 10 prints "10.00000000" and loses its dot next;
  // -0.000000001 prints "-0.00000000", ends as "-0" and becomes "0" below.
  text.erase(text.find_last_not_of('0') + 1);
  if (text.back() == '.') text.pop_back();
  return text == "-0" ? "0" : text;
}

std::string TimeText(double seconds, const std::string& unit, const TBaseUnit* time) {
  // A null time or an unknown unit name falls back to seconds.
  const TDisplayUnit* display = time != nullptr ? time->FindDisplayUnit(unit) : nullptr;
  if (display == nullptr) return TimeText(seconds) + " s";
  return TimeText(display->ToDisplay(seconds)) + " " + display->Name();
}

std::string G8Text(double value) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%0.8g", value);
  return buffer;
}

std::optional<double> ReadReal(const std::string& text) {
  const sltext::RealParse parsed = sltext::ParseReal(platform::TrimBlanks(text));
  if (parsed.status != sltext::ParseStatus::kOk) return std::nullopt;
  return parsed.value;
}

std::optional<int64_t> ReadWhole(const std::string& text) {
  const std::string_view trimmed = platform::TrimBlanks(text);
  // Decimal only: "$10" is no number of samples.
  if (trimmed.find('$') != std::string_view::npos) return std::nullopt;
  const sltext::IntegerParse parsed = sltext::ParseInteger(trimmed);
  if (parsed.status != sltext::ParseStatus::kOk) return std::nullopt;
  return parsed.value;
}
