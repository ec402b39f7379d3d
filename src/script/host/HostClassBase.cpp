#include "script/host/HostClassBase.h"

#include "devices/DeviceManager.h"
#include "talk/TalkService.h"

namespace hostclass {

int64_t PopRanged(TContextInterface& context, const std::string& who, const char* what, int64_t low, int64_t high) {
  const int64_t value = context.PopInteger();
  if (value < low || value > high)
    throw Exception(who + ": " + what + " " + std::to_string(value) + " out of range");
  return value;
}

uint32_t PopAddress(TContextInterface& context, const std::string& who) {
  return static_cast<uint32_t>(PopRanged(context, who, "address", 0, UINT32_MAX));
}

TDeviceManager& Devices(const THostEnvironment& environment, const std::string& who) {
  TDeviceManager* devices = environment.devices ? environment.devices() : nullptr;
  if (devices == nullptr) throw Exception(who + ": no device manager");
  return *devices;
}

TBasicTalkPatterns& TalkPatternsOf(TDeviceManager& devices, const std::string& deviceName) {
  TDeviceService& service = devices.GetDeviceService(deviceName, "TalkService");
  auto* talk = dynamic_cast<TBasicTalkService*>(&service);
  if (talk == nullptr)
    throw Exception("TalkService of device '" + deviceName + "' is not a basic talk service");
  return talk->Patterns;
}

}  // namespace hostclass
