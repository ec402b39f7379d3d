#pragma once
// The talk patterns a host script class sends through: those of a device's
// basic talk service.
#include <string>

class TDeviceManager;
struct TBasicTalkPatterns;

namespace hostclass {

// The device manager's errors for an unknown device or a device without
// "TalkService".
TBasicTalkPatterns& TalkPatternsOf(TDeviceManager& devices, const std::string& deviceName);

}  // namespace hostclass
