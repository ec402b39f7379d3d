// partreegen: the drive's parameter trees, the simulator's image and the
// firmware files from one source, so the program and the simulator never
// disagree on a UPID, an address, a size or a default.
//   partreegen [--scale N] [--expected DIR] DRIVE.pt OUTDIR
// Errors go to stderr as "FILE:LINE: message" and end with status 1; usage
// errors with status 2.
#include <iostream>
#include <string>
#include <vector>

#include "Generator.h"
#include "SourceReader.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  partreegen::GeneratorOptions options;
  std::vector<std::string> positional;
  bool usage = false;
  for (size_t i = 0; i < args.size(); ++i) {
    if ((args[i] == "--scale" || args[i] == "--expected") && i + 1 < args.size()) {
      if (args[i] == "--expected") {
        options.expectedDir = args[++i];
      } else {
        auto scale = partreegen::ParseInteger(args[++i]);
        if (!scale || *scale < 1 || *scale > 100) usage = true;
        options.scale = scale ? static_cast<int>(*scale) : 1;
      }
    } else if (args[i].rfind("--", 0) == 0) {
      usage = true;
    } else {
      positional.push_back(args[i]);
    }
  }
  if (usage || positional.size() != 2) {
    std::cerr << "usage: partreegen [--scale N (1..100)] [--expected DIR] DRIVE.pt OUTDIR\n";
    return 2;
  }
  options.drivePath = positional[0];
  options.outDir = positional[1];
  try {
    const size_t count = partreegen::Generate(options);
    std::cout << "partreegen: " << count << " parameters\n";
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "partreegen: " << e.what() << "\n";
    return 1;
  }
}
