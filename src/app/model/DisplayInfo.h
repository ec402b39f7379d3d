#pragma once
// The column settings a list view keeps in its directory of the program
// registry: "DisplayInfo" = { "ShowDetails": boolean, "WidthsArray": array
// of { "Width": integer } } with one entry per column in column order.
#include <span>

class TSLDictionary;

// Nothing when the section has no "DisplayInfo"; entries beyond the
// columns are ignored. A value of another class raises the script's cast
// error naming owner and "Configure".
void ReadDisplayInfo(const TSLDictionary& section, const char* owner, bool& showDetails, std::span<int> widths);
