#pragma once
// drivesim --link PATH [--baud N] [--protocol rs|tp1] [--image FILE]
//          [--control SOCKET] [--log FILE] [--seed N]
#include <cstdint>
#include <string>
#include <vector>

namespace drivesim {

struct CommandLine {
  std::string link;
  uint32_t baud = 0;
  bool tp1 = false;
  std::string image;  // empty: drivesim.img beside the executable, else the built-in image
  std::string control;
  std::string log;
  uint32_t seed = 1;
};

struct CommandLineResult {
  CommandLine options;
  std::string error;  // a usage error when not empty
};

CommandLineResult ParseCommandLine(const std::vector<std::string>& args);
const char* Usage();

}  // namespace drivesim
