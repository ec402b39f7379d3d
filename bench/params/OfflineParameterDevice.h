#pragma once
// A started Offline device with talk, module, unit and parameter services
// over a program directory, stepped by the thread that made it: the
// cheapest way to a parameter service whose tree a benchmark builds itself
// (from module descriptions it read or made), model items and all.
#include <memory>
#include <string>

#include "devices/DeviceManager.h"
#include "devices/modules/ModuleService.h"
#include "params/ParameterManager.h"
#include "params/ParameterService.h"
#include "talk/TalkService.h"
#include "tests/devices/DeviceTestKit.h"
#include "tests/devices/modules/ModuleTestKit.h"
#include "tests/talk/TalkLoopKit.h"
#include "units/UnitService.h"

class TOfflineParameterDevice {
 public:
  explicit TOfflineParameterDevice(const std::string& programDir) {
    classes_.RegisterStandardClasses();
    SetProgramParameterManager(&classes_);
    storage_ = modtest::MakeStorage(programDir);
    registry_ = modtest::MakeRegistry(
        *storage_,
        "[D /Devices [D /Profiles [D /Box [D /DeviceType 'Offline' /Services [A "
        "[D /Name 'TalkService' /Profile 'ServiceProfiles\\Talk' ] "
        "[D /Name 'ModuleService' /Profile 'ServiceProfiles\\Module' ] "
        "[D /Name 'UnitService' /Profile 'ServiceProfiles\\Unit' ] "
        "[D /Name 'ParameterService' /Profile 'ServiceProfiles\\Parameter' ] ] ] ] ] "
        "/ServiceProfiles [D /Talk [D /Name 'TalkService' ] /Module [D /Name 'ModuleService' ] "
        "/Unit [D /Name 'UnitService' ] /Parameter [D /Name 'ParameterService' /Caption 'Parameters' ] ] ]");
    manager_ = std::make_unique<TDeviceManager>(*registry_, loop_.mainScheduler);
    manager_->RegisterDeviceService<TBasicTalkService>("TalkService");
    manager_->RegisterDeviceService<TModuleService>("ModuleService");
    manager_->RegisterDeviceService<TUnitService>("UnitService");
    manager_->RegisterDeviceService<TParameterService>("ParameterService");
    device_ = &manager_->CreateDevice("Box1", "Box");
    device_->CreateServices();
    device_->StartupServices(nullptr);
    loop_.PumpUntil([this] { return device_->State() != dsStarting; });
  }
  ~TOfflineParameterDevice() {
    if (device_->State() == dsStarted) {
      device_->ShutDownServices(nullptr);
      loop_.PumpUntil([this] { return device_->State() != dsStarted && device_->State() != dsStopping; });
    }
    manager_.reset();
    registry_.reset();
    SetProgramParameterManager(nullptr);
  }
  TOfflineParameterDevice(const TOfflineParameterDevice&) = delete;
  TOfflineParameterDevice& operator=(const TOfflineParameterDevice&) = delete;

  bool Started() const { return device_->State() == dsStarted; }
  TModuleService& Modules() const {
    return dynamic_cast<TModuleService&>(device_->GetService(TModuleService::kServiceName));
  }
  TParameterService& Params() const {
    return dynamic_cast<TParameterService&>(device_->GetService(TParameterService::kServiceName));
  }
  // Steps the main scheduler until done holds; false at the timeout.
  bool PumpUntil(const std::function<bool()>& done, int ms = 5000) { return loop_.PumpUntil(done, ms); }
  // What the device framework showed the engineer (a module that failed to load).
  const std::vector<std::string>& Shown() const { return shown_.texts; }

 private:
  TalkLoopKit loop_;
  devtest::ShownMessages shown_;
  TParameterManager classes_;
  std::unique_ptr<TStorageManager> storage_;
  std::unique_ptr<TProgramRegistry> registry_;
  std::unique_ptr<TDeviceManager> manager_;
  TDevice* device_ = nullptr;
};
