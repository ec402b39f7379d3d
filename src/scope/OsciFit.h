#pragma once
// "Fit View": the display settings that show a whole recording.
#include <vector>

#include "scope/ChanData.h"
#include "scope/OsciSettings.h"

// The x axis from the first sample over the recording time in ten
// divisions; the axis of every channel that is on from its smallest to its
// largest value with a fortieth of the range as margin each side (a
// constant channel ± 0.5), in eight divisions around its centre. Raises
// what GetMaxMin raises for a channel of a type without values.
void FitDisplay(const TGeneralSettings& effective, const std::vector<TChanData>& channels, double firstSampleTime,
                TDisplaySettings& display);
