/*
 * Gates a data service's start on its device's module and drive services, and holds its data
 * interface's registration. Ready looks both services up only while the caller is Stopped, which
 * moves it to Starting or Error. After that, Ready only polls. Register and Stop rely on the
 * pointers Ready stored.
 */
#include "curves/DataServiceStart.h"

#include <exception>
#include <string>
#include <utility>

#include "app/log/DebugLog.h"
#include "devices/Device.h"
#include "devices/modules/DriveService.h"
#include "devices/modules/ModuleService.h"

namespace {

constexpr const char* kStartError = "couldn't start data service: ";

}  // namespace

bool TDataServiceStart::Ready(TDeviceService& service) {
  if (service.State() == ssStopped) {
    TDevice& device = service.Device();
    // The module service is checked first, so a device lacking both reports that one.
    for (const auto& [name, what] : {std::pair{TModuleService::kServiceName, "module service"},
                                     {TDriveService::kServiceName, "drive service"}}) {
      if (!device.HasService(name)) {
        DebugError(std::string(kStartError) + what + " does not exist");
        service.SetState(ssError);
        return false;
      }
    }
    // A module service of another class gives nullptr here; that is refused just below.
    modules_ = dynamic_cast<TModuleService*>(&device.GetService(TModuleService::kServiceName));
    drive_ = &device.GetService(TDriveService::kServiceName);
    if (modules_ == nullptr) {
      DebugError(std::string(kStartError) + "the module service is of another kind");
      service.SetState(ssError);
      return false;
    }
    service.SetState(ssStarting);
  }
  // A caller already in Error or Started gets false.
  return service.State() == ssStarting && modules_->State() == ssStarted && drive_->State() == ssStarted;
}

bool TDataServiceStart::Register(TDeviceService& service, TDataInterface& dataInterface) {
  try {
    modules_->RegisterDataInterface(dataInterface);
    registered_ = &dataInterface;
    return true;
  } catch (const std::exception& e) {
    DebugError(std::string(kStartError) + e.what());
    service.SetState(ssError);
    return false;
  }
}

void TDataServiceStart::Stop(TDeviceService& service) {
  TDevice& device = service.Device();
  // The address comparison skips unregistering when the module service is gone or was replaced
  // under the same name.
  if (registered_ != nullptr && modules_ != nullptr && device.HasService(TModuleService::kServiceName) &&
      &device.GetService(TModuleService::kServiceName) == modules_)
    modules_->UnregisterDataInterface(*registered_);
  // All three are cleared even when nothing was unregistered.
  registered_ = nullptr;
  modules_ = nullptr;
  drive_ = nullptr;
}
