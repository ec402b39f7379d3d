#pragma once
// The commands the module tree window sends to the selected item's device:
// program control, firmware download and the drive configuration file. The
// status and module services carry them out; the window only names the
// device. Tests use fakes.
#include <string>

class IDeviceCommands {
 public:
  virtual ~IDeviceCommands() = default;
  virtual void StartProgram(const std::string& device) = 0;
  virtual void StopProgram(const std::string& device) = 0;
  virtual void ResetDrive(const std::string& device) = 0;
  // fileName: an ".h86", ".hx2" or ".gr2" file; debug runs the download
  // script in the debugger. Raises for a file it cannot take.
  virtual void Download(const std::string& device, const std::string& fileName, bool debug) = 0;
  // A ".tvc" drive configuration; nothing when the device has no module
  // service.
  virtual void LoadConfiguration(const std::string& device, const std::string& fileName) = 0;
  virtual void SaveConfiguration(const std::string& device, const std::string& fileName) = 0;
};
