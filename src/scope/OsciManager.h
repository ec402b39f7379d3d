#pragma once
// The program-wide part of the oscilloscope: what a new recording setting
// starts from (the program registry's "Oscilloscope" directory, key
// "DefaultSettings" with "GeneralSettings" and "DisplaySettings"), the
// views the module tree opens for the oscilloscope's nodes, and the time
// units recording times are shown in.
#include <functional>

#include "scope/OsciSettings.h"

class TApplicationViewFactory;
class TBaseUnit;
class TSLDictionary;

class TOsciManager {
 public:
  const char* ClassName() const { return "TOsciManager"; }
  // Reads "DefaultSettings" when there; raises what a broken entry raises.
  void Configure(const TSLDictionary& section);
  TGeneralSettings DefaultGeneral;
  TDisplaySettings DefaultDisplay;

  // The recording list (the service's node) and a setting's graph window.
  TApplicationViewFactory* ItemsViewFactory = nullptr;
  TApplicationViewFactory* GraphViewFactory = nullptr;
  // The base unit "Time" with its display units; nullptr when unknown
  // (times are then shown in seconds).
  std::function<const TBaseUnit*()> TimeUnits = [] { return static_cast<const TBaseUnit*>(nullptr); };
};

// The program's oscilloscope manager (set by start-up); nullptr before.
TOsciManager* ProgramOsciManager();
void SetProgramOsciManager(TOsciManager* manager);
