#pragma once
// The variables channels and triggers record: what the variable service
// holds now for a source chosen by section and variable name.
#include <optional>

#include "scope/OsciSettings.h"

class TVariableService;

// The source with the variable's address, scaling, unit, type, bit and
// size as they are now; nullopt when no such variable exists (or none is
// named).
std::optional<TVarSource> CurrentSource(const TVariableService* variables, const TVarSource& source);

// The fields the recorder depends on (address, Scale, Offset, unit, type)
// agree.
bool SameVariable(const TVarSource& a, const TVarSource& b);
