#pragma once
// Numbers shown through a picture format, as the diagram's labels are:
// "0" a digit always shown, "#" a digit shown when it counts, "." the
// decimal point, "," thousands grouping, "E+"/"E-" (or "e") an exponent
// with as many digits as "0"s follow, text in quotes as it stands, and up
// to three sections separated by ";" for positive, negative and zero
// values. An empty format gives the shortest exact text of the value.
#include <string>
#include <string_view>

std::string FormatPicture(double value, std::string_view format);
