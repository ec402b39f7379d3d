#pragma once
// The program-wide part of the oscilloscope: what a new recording setting
// starts from (the program registry's "Oscilloscope" directory, key
// "DefaultSettings" with "GeneralSettings" and "DisplaySettings").
#include "scope/OsciSettings.h"

class TSLDictionary;

class TOsciManager {
 public:
  const char* ClassName() const { return "TOsciManager"; }
  // Reads "DefaultSettings" when there; raises what a broken entry raises.
  void Configure(const TSLDictionary& section);
  TGeneralSettings DefaultGeneral;
  TDisplaySettings DefaultDisplay;
};

// The program's oscilloscope manager (set by start-up); nullptr before.
TOsciManager* ProgramOsciManager();
void SetProgramOsciManager(TOsciManager* manager);
