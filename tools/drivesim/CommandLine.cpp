/*
 * Turns the argument list into a CommandLine and stops at the first usage error, leaving its text
 * in the result. Every option takes exactly one following value and may appear only once. Only
 * --link is required; the other options keep their defaults, such as baud 0 and seed 1.
 */
#include "CommandLine.h"

#include <set>

#include "TextUtil.h"

namespace drivesim {

const char* Usage() {
  return "usage: drivesim --link PATH [--baud N] [--protocol rs|tp1] [--image FILE] [--control SOCKET] "
         "[--log FILE] [--seed N]";
}

CommandLineResult ParseCommandLine(const std::vector<std::string>& args) {
  CommandLineResult result;
  CommandLine& o = result.options;
  std::set<std::string> seen;
  // The loop steps over each value through the ++i that reads it, so every iteration starts at an
  // option name.
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& name = args[i];
    if (name != "--link" && name != "--baud" && name != "--protocol" && name != "--image" && name != "--control" &&
        name != "--log" && name != "--seed") {
      result.error = "unknown argument " + name;
      return result;
    }
    if (!seen.insert(name).second) {
      result.error = name + " given twice";
      return result;
    }
    // An empty next word counts as a missing value, so an empty --log is refused rather than left
    // unset.
    if (i + 1 >= args.size() || args[i + 1].empty()) {
      result.error = name + " needs a value";
      return result;
    }
    const std::string& value = args[++i];
    if (name == "--link") {
      o.link = value;
    } else if (name == "--baud") {
      auto baud = ParseNumberUpTo(value, 100'000'000);
      // ParseNumberUpTo bounds the rate at 100,000,000, and zero is refused here as well.
      if (!baud || *baud == 0) {
        result.error = "--baud needs a positive rate";
        return result;
      }
      o.baud = static_cast<uint32_t>(*baud);
    } else if (name == "--protocol") {
      if (value != "rs" && value != "tp1") {
        result.error = "--protocol is rs or tp1";
        return result;
      }
      o.tp1 = value == "tp1";
    } else if (name == "--image") {
      o.image = value;
    } else if (name == "--control") {
      o.control = value;
    } else if (name == "--log") {
      o.log = value;
    } else {
      auto seed = ParseNumberUpTo(value, 0xFFFFFFFF);
      if (!seed) {
        result.error = "--seed needs a number";
        return result;
      }
      o.seed = static_cast<uint32_t>(*seed);
    }
  }
  // This is reached only when every argument parsed cleanly, so it cannot overwrite an earlier
  // error.
  if (o.link.empty()) result.error = "--link is required";
  return result;
}

}  // namespace drivesim
