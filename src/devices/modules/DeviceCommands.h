#pragma once
// The module tree window's device commands and status over the devices'
// status and module services: what TTreeAppForm's StatusOf and Commands
// are given in the program.
#include <string>

#include "app/model/TreeAppForm.h"
#include "app/ports/DeviceCommandPorts.h"

class TDeviceManager;
class TModuleService;
class TStatusService;

class TServiceDeviceCommands final : public IDeviceCommands {
 public:
  explicit TServiceDeviceCommands(TDeviceManager& devices) : devices_(devices) {}

  // Not connected for an unknown device or one without a status service.
  TSelectedDeviceStatus Status(const std::string& device) const;

  void StartProgram(const std::string& device) override;
  void StopProgram(const std::string& device) override;
  void ResetDrive(const std::string& device) override;
  void Download(const std::string& device, const std::string& fileName, bool debug) override;
  void LoadConfiguration(const std::string& device, const std::string& fileName) override;
  void SaveConfiguration(const std::string& device, const std::string& fileName) override;

 private:
  TStatusService* StatusService(const std::string& device) const;
  TModuleService* ModuleService(const std::string& device) const;

  TDeviceManager& devices_;
};
