/*
 * Finds a device's "TalkService" by name and returns the patterns of that basic talk service.
 */
#include "talk/host/TalkPatternLookup.h"

#include "devices/DeviceManager.h"
#include "runtime/Exception.h"
#include "talk/TalkService.h"

namespace hostclass {

TBasicTalkPatterns& TalkPatternsOf(TDeviceManager& devices, const std::string& deviceName) {
  TDeviceService& service = devices.GetDeviceService(deviceName, "TalkService");
  auto* talk = dynamic_cast<TBasicTalkService*>(&service);
  // A "TalkService" of another type raises instead of being used.
  if (talk == nullptr)
    throw Exception("TalkService of device '" + deviceName + "' is not a basic talk service");
  return talk->Patterns;
}

}  // namespace hostclass
