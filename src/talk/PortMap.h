#pragma once
// Which device file a port name stands for. "COM1".."COM8" and "OTP1"/"OTP2"
// stay the names everywhere; the map turns them into paths: defaults
// /dev/ttyS0.. (an "OTPn" follows "COMn"), replaced by the configuration's
// "PortMap", replaced again by DRAVONETH_PORTMAP ("COM1=/path,OTP1=/path").
// A name that is itself an absolute path is used as it stands.
#include <map>
#include <string>
#include <string_view>

#include "platform/AsciiText.h"

class TPortMap {
 public:
  TPortMap() = default;

  void Set(std::string_view name, std::string path) { paths_[std::string(name)] = std::move(path); }
  // "COM1=/dev/ttyUSB0,OTP1=/tmp/x"; malformed entries raise an Exception
  // naming the entry.
  void SetFromText(std::string_view text);
  // Raises "TPortMap.Resolve: unknown port %s" for a name that is neither
  // mapped, nor a known port, nor an absolute path.
  std::string Resolve(std::string_view name) const;

  // DRAVONETH_PORTMAP, when set, over what the map holds: the environment
  // has the last word over the configuration.
  void ApplyEnvironment();

  // The process-wide map, read once at start; tests may set their own.
  static TPortMap& Program();

 private:
  std::map<std::string, std::string, platform::AsciiLess> paths_;
};
