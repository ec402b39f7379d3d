#pragma once
// What the main task needs of the device manager and of the login dialog to
// log a device in. The device manager implements these for its devices; tests
// use fakes.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum TDeviceState : uint8_t { dsStopped = 0, dsStarting = 1, dsStarted = 2, dsStopping = 3, dsError = 4 };

class IDevice {
 public:
  virtual ~IDevice() = default;
  virtual void SetProperty(const std::string& name, const std::string& value) = 0;
  virtual std::string GetProperty(const std::string& name) const = 0;
  virtual void SetTreeCaption(const std::string& caption) = 0;
  virtual void CreateServices() = 0;
  virtual void StartupServices(std::function<void(IDevice&)> onDone) = 0;
  virtual uint8_t State() const = 0;
};

class IDeviceManager {
 public:
  virtual ~IDeviceManager() = default;
  // Raises "%s.CreateDevice: ..." for a taken name or an unknown profile.
  virtual IDevice& CreateDevice(const std::string& name, const std::string& profileName) = 0;
  // Frees the device.
  virtual void RemoveDevice(IDevice& device) = 0;
  virtual std::vector<std::string> DeviceNames() const = 0;
};

// The login dialog's choice.
struct TLoginChoice {
  std::string internalName;
  std::string displayName;
  std::string profileName;
  std::string portName;        // may be empty: offline
  std::string deviceTypeName;  // may be empty
  std::string dravoneth;       // the profile's "Dravoneth" value
  std::string password;
};

class ILoginDialog {
 public:
  virtual ~ILoginDialog() = default;
  // Modal; false on Cancel. Never called from the main task itself.
  virtual bool Execute(TLoginChoice& choice) = 0;
};

// The registry's "AUTOLOGIN" directory as the main task reads it.
struct TAutoLogin {
  bool enabled = false;
  std::string profile;
  std::string comPort;  // empty when not given
};
