#pragma once
// The program's command line: named options ("-Name" or "-Name:value") in a
// dictionary whose names compare without regard to case, everything else in
// order as positional arguments, and the start mode taken from the very first
// argument on its own.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/AsciiText.h"

enum TStartMode : uint8_t { smNormal = 0, smClient = 1, smServer = 2, smDevelop = 3 };

struct TCommandLine {
  std::map<std::string, std::string, platform::AsciiLess> options;
  std::vector<std::string> positional;
  // "Error: Command Line Parameter Duplication of '-NAME'", one per repeat;
  // the first value of the option is kept.
  std::vector<std::string> duplicationMessages;

  static TCommandLine Parse(const std::vector<std::string>& args);  // args without argv[0]

  bool Has(std::string_view name) const { return options.find(name) != options.end(); }
  std::optional<std::string> Value(std::string_view name) const;
};

// From the first argument, whatever the parser made of it.
TStartMode StartModeOf(const std::vector<std::string>& args);
