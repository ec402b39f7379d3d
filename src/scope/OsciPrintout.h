#pragma once
// The printout of a recording setting's graph window: the program's title
// in every page's header, "Page n/m" in the footer, the plot (drawn by the
// window layer), then a summary of the general, channel and trigger
// settings, each channel's label in its graph's colour.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/print/PrintDocument.h"
#include "scope/OsciSettings.h"

class TBaseUnit;

// The settings a recording ran with (or will run with) and their display;
// addPlot puts the plot in its place when set; times are shown in their
// display units of time (seconds when nullptr).
TPrintDocument ComposeOsciPrintout(const std::string& title, const TGeneralSettings& settings,
                                   const TDisplaySettings& display, const TBaseUnit* time,
                                   const std::function<void(TPrintDocument&)>& addPlot);
