#pragma once
// Numbers as the oscilloscope's windows show and read them: times with at
// most eight decimals ("0.########"), the "%0.8g" of the settings messages,
// and the engineer's typed text (blanks around it allowed, "." as the
// separator, no "inf" or "nan").
#include <cstdint>
#include <optional>
#include <string>

class TBaseUnit;

// At most eight decimals, trailing zeros dropped ("0.99", "10", "-0.5").
std::string TimeText(double value);
// "<value> <unit>" with the value in that display unit of time; in seconds
// ("<value> s") when time or the unit is unknown.
std::string TimeText(double seconds, const std::string& unit, const TBaseUnit* time);
std::string G8Text(double value);
std::optional<double> ReadReal(const std::string& text);
std::optional<int64_t> ReadWhole(const std::string& text);
