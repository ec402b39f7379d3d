#pragma once
// The drive service ("DriveService"): the drive's connector ports and motors
// by name and ID, gathered at start-up from the "DriveInfo" dictionary of
// each module's definition file, in module order. It waits for the module
// service, whose definitions it reads; the data, curve and profile services
// wait for it in turn. The lists stay as they were read until the next
// start-up, so every client of one login sees the same indexes.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "devices/DeviceService.h"

class TModuleService;

class TDriveService : public TDeviceService {
 public:
  static constexpr const char* kServiceName = "DriveService";

  struct TEntry {
    std::string Name;
    int64_t ID = 0;
  };

  TDriveService(TDevice& device, TSLDictionary* config);
  const char* ClassName() const override { return "TDriveService"; }

  void Startup(bool& wait) override;
  void ShutDown(bool& wait) override;
  void Kill() override;

  // An index out of range raises "TDriveService.<method>: index out of bounds".
  int PortCount() const { return static_cast<int>(ports_.size()); }
  const std::string& PortName(int index) const { return At(ports_, index, "PortName").Name; }
  int64_t PortID(int index) const { return At(ports_, index, "PortID").ID; }
  // The first entry with exactly that name or ID; -1 when there is none.
  int IndexOfPortName(std::string_view name) const { return IndexOfName(ports_, name); }
  int IndexOfPortID(int64_t id) const { return IndexOfID(ports_, id); }

  int MotorCount() const { return static_cast<int>(motors_.size()); }
  const std::string& MotorName(int index) const { return At(motors_, index, "MotorName").Name; }
  int64_t MotorID(int index) const { return At(motors_, index, "MotorID").ID; }
  int IndexOfMotorName(std::string_view name) const { return IndexOfName(motors_, name); }
  int IndexOfMotorID(int64_t id) const { return IndexOfID(motors_, id); }

  // No module data assigns units to ports or motors yet: both answer "" for
  // any pair of texts, which callers take as "no data".
  std::string UnitContainer(const std::string& first, const std::string& second) const;
  std::string DeviceUnit(const std::string& first, const std::string& second) const;

 private:
  void Gather(const TModuleService& modules);
  static void Append(std::vector<TEntry>& into, const std::vector<TEntry>& entries, const char* kind,
                     const std::string& module);
  const TEntry& At(const std::vector<TEntry>& entries, int index, const char* method) const;
  static int IndexOfName(const std::vector<TEntry>& entries, std::string_view name);
  static int IndexOfID(const std::vector<TEntry>& entries, int64_t id);

  std::vector<TEntry> ports_;
  std::vector<TEntry> motors_;
};
