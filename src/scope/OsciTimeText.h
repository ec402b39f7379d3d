#pragma once
// Times as the oscilloscope shows them: the pattern "0.########" in one of
// the display units of the base unit "Time".
#include <string>

class TBaseUnit;

// At most eight decimals, trailing zeros dropped ("0.99", "10", "-0.5").
std::string DecimalText(double value);
// "<value> <unit>" with the value in that display unit of time; in seconds
// ("<value> s") when time or the unit is unknown.
std::string TimeText(double seconds, const std::string& unit, const TBaseUnit* time);
