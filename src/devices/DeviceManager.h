#pragma once
// The program's devices and the table of service classes they are made from.
// One instance, created by start-up with the program registry (whose "Devices"
// directory holds the device profiles); it owns the devices, and the module
// tree model under whose root ("Project") every device shows.
//
// Logging a device out, or dropping one whose start-up failed, shuts its
// services down first and frees services and device afterwards in a deferred
// step of their own, so no device step ever runs on freed memory.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/ModelManager.h"
#include "app/model/TaskQueue.h"
#include "app/ports/DevicePorts.h"
#include "devices/Device.h"
#include "platform/AsciiText.h"

class TProgramRegistry;
class TSLDictionary;

class TDeviceManager : public IDeviceManager {
 public:
  // The constructor every service class offers, as a class reference would.
  using ServiceClass = std::function<std::unique_ptr<TDeviceService>(TDevice& device, TSLDictionary* config)>;

  static constexpr const char* kRootCaption = "Project";
  static constexpr int32_t kRootImage = 13;

  // Fetches the registry's directory "Devices" (raising when it is missing).
  // Device tasks, the model's refresh and the deferred removals run on
  // scheduler (the main scheduler in the program).
  TDeviceManager(TProgramRegistry& registry, TMxScheduler& scheduler);
  // Frees every device (and so its services), then the model.
  ~TDeviceManager() override;
  TDeviceManager(const TDeviceManager&) = delete;
  TDeviceManager& operator=(const TDeviceManager&) = delete;

  const char* ClassName() const { return "TDeviceManager"; }

  // --- Service classes.
  void RegisterDeviceService(const std::string& name, ServiceClass serviceClass);
  template <class Service>
  void RegisterDeviceService(const std::string& name) {
    RegisterDeviceService(name, [](TDevice& device, TSLDictionary* config) -> std::unique_ptr<TDeviceService> {
      return std::make_unique<Service>(device, config);
    });
  }
  const ServiceClass& GetServiceClass(std::string_view name) const;
  bool HasServiceClass(std::string_view name) const;
  // The registered names in the order of registration.
  const std::vector<std::string>& ServiceClassNames() const { return serviceClassNames_; }

  // --- Devices, kept in name order.
  TDevice& CreateDevice(const std::string& name, const std::string& profileName) override;
  // Takes the device out of the list and the tree and frees it with its
  // services; an unlisted device is ignored. A Started device, or one whose
  // start-up failed, is shut down first (LogOut); a device whose own step is
  // running is freed right after that step.
  void RemoveDevice(IDevice& device) override;
  // Shuts the device's services down (ShutDownServices for a Started device,
  // the failed-device passes for one in Error), then frees services and device
  // and calls onRemoved. Raises "%s.LogOut: device not ready" for a device that
  // is starting or stopping, and the GetDevice error for an unlisted one.
  void LogOut(TDevice& device, std::function<void()> onRemoved = nullptr);
  TDevice& GetDevice(std::string_view name) const;
  bool HasDevice(std::string_view name) const;
  TDevice& GetDeviceAtIndex(int index) const;
  int DeviceCount() const { return static_cast<int>(devices_.size()); }
  std::vector<std::string> DeviceNames() const override;
  TDeviceService& GetDeviceService(std::string_view deviceName, std::string_view serviceName) const;
  bool HasDeviceService(std::string_view deviceName, std::string_view serviceName) const;

  TSLDictionary* Config() const { return config_; }
  TProgramRegistry& Registry() const { return registry_; }
  TModelManager& Model() { return *model_; }
  TMxScheduler& Scheduler() const { return scheduler_; }

 private:
  TDevice* Find(const IDevice& device) const;
  // Out of the list now; freed now or, inside its own step, in a deferred step.
  void Discard(TDevice& device);

  TProgramRegistry& registry_;
  TMxScheduler& scheduler_;
  TSLDictionary* config_;
  std::map<std::string, ServiceClass, platform::AsciiLess> serviceClasses_;
  std::vector<std::string> serviceClassNames_;
  std::map<std::string, std::unique_ptr<TDevice>, platform::AsciiLess> devices_;
  std::unique_ptr<TModelManager> model_;
  std::unique_ptr<TTaskQueue> deferred_;
};

// The program's device manager (start-up sets it); nullptr before and after.
TDeviceManager* ProgramDeviceManager();
void SetProgramDeviceManager(TDeviceManager* manager);
