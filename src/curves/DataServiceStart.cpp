#include "curves/DataServiceStart.h"

#include <string>
#include <utility>

#include "app/log/DebugLog.h"
#include "devices/Device.h"
#include "devices/modules/DriveService.h"
#include "devices/modules/ModuleService.h"

bool TDataServiceStart::Ready(TDeviceService& service) {
  if (service.State() == ssStopped) {
    TDevice& device = service.Device();
    for (const auto& [name, what] : {std::pair{TModuleService::kServiceName, "module service"},
                                     {TDriveService::kServiceName, "drive service"}}) {
      if (!device.HasService(name)) {
        DebugError(std::string("couldn't start data service: ") + what + " does not exist");
        service.SetState(ssError);
        return false;
      }
    }
    modules_ = dynamic_cast<TModuleService*>(&device.GetService(TModuleService::kServiceName));
    drive_ = &device.GetService(TDriveService::kServiceName);
    if (modules_ == nullptr) {
      DebugError("couldn't start data service: the module service is of another kind");
      service.SetState(ssError);
      return false;
    }
    service.SetState(ssStarting);
  }
  return service.State() == ssStarting && modules_->State() == ssStarted && drive_->State() == ssStarted;
}
