/*
 * Splits the program's arguments into positional ones and "-name" or "-name:value" options, and
 * records a message for each option that is given again. It also chooses the start mode from the
 * first argument alone.
 */
#include "app/registry/CommandLine.h"

TCommandLine TCommandLine::Parse(const std::vector<std::string>& args) {
  TCommandLine line;
  for (const std::string& arg : args) {
    // An empty argument, or one not starting with "-", is positional.
    if (arg.empty() || arg[0] != '-') {
      line.positional.push_back(arg);
      continue;
    }
    const auto colon = arg.find(':');
    // The name runs from after the dash to the first colon. Without a colon the value is empty.
    std::string name = colon == std::string::npos ? arg.substr(1) : arg.substr(1, colon - 1);
    std::string value = colon == std::string::npos ? std::string() : arg.substr(colon + 1);
    // The first occurrence wins; a repeat adds a message and is otherwise dropped.
    if (line.Has(name)) {
      line.duplicationMessages.push_back("Error: Command Line Parameter Duplication of '-" + name + "'");
      continue;
    }
    line.options.emplace(std::move(name), std::move(value));
  }
  return line;
}

std::optional<std::string> TCommandLine::Value(std::string_view name) const {
  const auto it = options.find(name);
  if (it == options.end()) return std::nullopt;
  return it->second;
}

TStartMode StartModeOf(const std::vector<std::string>& args) {
  if (args.empty()) return smNormal;
  // Any other first argument, or none at all, starts normally.
  if (platform::AsciiEquals(args[0], "CLIENT")) return smClient;
  if (platform::AsciiEquals(args[0], "SERVER")) return smServer;
  if (platform::AsciiEquals(args[0], "DEVELOP")) return smDevelop;
  return smNormal;
}
