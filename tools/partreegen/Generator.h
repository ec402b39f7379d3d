#pragma once
// The whole run: read drive.pt and its modules, build, and write every
// output. Nothing is written when a check fails.
#include <string>

namespace partreegen {

struct GeneratorOptions {
  std::string drivePath;    // data/drive/drive.pt
  std::string outDir;       // the program directory: ParTrees/, Firmware/, drivesim.img
  std::string expectedDir;  // the tests' tables; none when empty
  int scale = 1;
};

// Throws SourceError or std::runtime_error; returns the number of parameters.
size_t Generate(const GeneratorOptions& options);

}  // namespace partreegen
