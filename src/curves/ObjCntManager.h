#pragma once
// What every device's object windows share: the view factories of the curve
// list and the curve view, and the units they show curves in. Made once at
// start-up by the curve subsystem; the curve services name its factories
// as their nodes' views.
#include <memory>

#include "curves/CurveViewFactories.h"
#include "curves/CurveUnits.h"

class TCurveManager;
class TUnitManager;

class TObjCntManager {
 public:
  // The images of the read and write buttons, by name.
  static constexpr const char* kUploadImage = "BM_UPLOAD";
  static constexpr const char* kDownloadImage = "BM_DOWNLOAD";

  // units may be nullptr (no unit tables).
  TObjCntManager(const TCurveManager& curves, const TUnitManager* units);
  ~TObjCntManager();

  TCurveUnits Units() const { return TCurveUnits(curves_, units_); }
  // Without windows there is nothing to open a view in: nullptr.
  TApplicationViewFactory* ListViewFactory();
  TApplicationViewFactory* CurveViewFactory();

 private:
  const TCurveManager& curves_;
  const TUnitManager* units_;
  TCurveListViewFactory listViews_{*this};
  TCurveViewFactory curveViews_{*this};
};
