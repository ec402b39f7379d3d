#pragma once
// The printout of a recording setting's graph window: the program's title
// in every page's header, "Page n/m" in the footer, the plot (drawn by the
// window layer), then a summary of the general, channel and trigger
// settings.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/print/PrintDocument.h"
#include "scope/OsciSettings.h"

class TBaseUnit;

struct TOsciPrintout {
  // A channel line's start ("Channel 2: ") and the colour its axis is
  // drawn in: the document carries no colours, so a printer that shows
  // them colours these texts itself.
  struct TColouredText {
    std::string Text;
    int64_t Color = 0;
  };
  TPrintDocument Document;
  std::vector<TColouredText> Coloured;
};

// The settings a recording ran with (or will run with) and their display;
// addPlot puts the plot in its place when set; times are shown in their
// display units of time (seconds when nullptr).
TOsciPrintout ComposeOsciPrintout(const std::string& title, const TGeneralSettings& settings,
                                  const TDisplaySettings& display, const TBaseUnit* time,
                                  const std::function<void(TPrintDocument&)>& addPlot);
