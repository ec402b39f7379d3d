#pragma once
// Checks what the sources say together and completes the parameters: levels
// and parents, unique names and UPIDs, application flags, units, visibility
// flags and their equations (no cycles), values and limits per type, and
// the RAM and ROM copies laid out in their regions without overlap.
#include "SourceModel.h"

namespace partreegen {

struct BuildOptions {
  // A stress tree: UPIDs run on over all modules and the copies go to the
  // larger stress regions of drive.pt.
  bool stress = false;
};

// Throws SourceError naming the file and line of the first fault.
void BuildDrive(DriveSource& drive, const BuildOptions& options = {});

// The module's parameters present in the output for SubVersion `sub`.
std::vector<const Param*> ParamsFor(const Module& module, int sub);

}  // namespace partreegen
