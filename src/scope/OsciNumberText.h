#pragma once
// Numbers as the oscilloscope's windows show and read them: times with at
// most eight decimals ("0.########"), the "%0.8g" of the settings messages,
// and the engineer's typed text (blanks around it allowed, "." as the
// separator, no "inf" or "nan").
#include <cstdint>
#include <optional>
#include <string>

std::string TimeText(double value);
std::string G8Text(double value);
std::optional<double> ReadReal(const std::string& text);
std::optional<int64_t> ReadWhole(const std::string& text);
