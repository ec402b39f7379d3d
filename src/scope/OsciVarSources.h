#pragma once
// The variables a channel or a trigger can record from, as the recorder
// needs them: address, scaling, unit, type code, bit and size. A recording
// setting completes its sources from the variable service with them, and
// the settings dialog lists a snapshot of every section, so the service may
// rebuild its sections while the dialog is open.
#include <optional>
#include <string>
#include <vector>

#include "scope/OsciSettings.h"

class TDirItem;
class TVarItem;
class TVariableService;

// The source of var in section dir, named by both.
TVarSource SourceOf(const TDirItem& dir, const TVarItem& var);

// What the variable service holds now for a source chosen by section and
// variable name, the names kept as the source spells them; nullopt when no
// such variable exists (or none is named).
std::optional<TVarSource> CurrentSource(const TVariableService* variables, const TVarSource& source);

// The fields the recorder depends on (address, Scale, Offset, unit, type)
// agree.
bool SameVariable(const TVarSource& a, const TVarSource& b);

struct TVarSection {
  std::string Name;
  std::vector<TVarSource> Vars;  // the section's order, deleted ones left out

  // nullptr when the section has no variable of that name.
  const TVarSource* Find(const std::string& varName) const;
};

// Every section of the service in its order; none without a service.
std::vector<TVarSection> VariableSections(const TVariableService* variables);
