#pragma once
// The program's debug lines: "***INFO: ", "***WARNING: ", "***ERROR: " and
// the text, through the program's debug manager; silent while there is none.
#include <string_view>

void DebugInfo(std::string_view text);
void DebugWarning(std::string_view text);
void DebugError(std::string_view text);
