/*
 * Parses port-name-to-path assignments from text and turns a port name into a device path. An
 * absolute path passes through unchanged, a mapped name gives its stored path, and unmapped
 * COM/OTP names fall back to /dev/ttyS paths. The process-wide map is built lazily on first use,
 * with the environment variable applied.
 */
#include "talk/PortMap.h"

#include <cstdlib>

#include "runtime/Exception.h"

void TPortMap::SetFromText(std::string_view text) {
  size_t start = 0;
  // The <= allows one pass after the last comma, so the final entry is read; empty entries, such
  // as a trailing comma, are skipped.
  while (start <= text.size()) {
    size_t end = text.find(',', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view entry = text.substr(start, end - start);
    if (!entry.empty()) {
      const size_t eq = entry.find('=');
      if (eq == std::string_view::npos || eq == 0 || eq + 1 == entry.size())
        throw Exception("TPortMap: bad entry '" + std::string(entry) + "' (expected NAME=/path)");
      Set(entry.substr(0, eq), std::string(entry.substr(eq + 1)));
    }
    start = end + 1;
  }
}

std::string TPortMap::Resolve(std::string_view name) const {
  if (!name.empty() && name[0] == '/') return std::string(name);
  if (const auto it = paths_.find(name); it != paths_.end()) return it->second;
  // "OTPn" reaches the operating-system port of "COMn" unless mapped itself.
  if (name.size() == 4 && platform::AsciiEquals(name.substr(0, 3), "OTP") && (name[3] == '1' || name[3] == '2'))
    return Resolve(std::string("COM") + name[3]);
  if (name.size() == 4 && platform::AsciiEquals(name.substr(0, 3), "COM") && name[3] >= '1' && name[3] <= '8')
    return "/dev/ttyS" + std::to_string(name[3] - '1');
  throw Exception("TPortMap.Resolve: unknown port " + std::string(name));
}

void TPortMap::ApplyEnvironment() {
  if (const char* env = std::getenv("DRAVONETH_PORTMAP")) SetFromText(env);
}

TPortMap& TPortMap::Program() {
  static TPortMap* map = [] {
    auto* m = new TPortMap;
    m->ApplyEnvironment();
    return m;
  }();
  return *map;
}
