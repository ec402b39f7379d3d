#pragma once
// The program's talk interface factory: finds the device by name and makes
// the interface on its "TalkService", which must be a basic talk service.
#include <memory>
#include <string>

#include "talk/TalkInterface.h"

class TDeviceManager;
class TObjectRegistryManager;

class TTalkInterfaceFactoryImplementation : public TTalkInterfaceFactory {
 public:
  static constexpr const char* kClassName = "TTalkInterfaceFactory";

  explicit TTalkInterfaceFactoryImplementation(TDeviceManager& devices, TTalkClient* client = nullptr)
      : devices_(devices), client_(client) {}
  // Raises the device manager's errors for an unknown device or a device
  // without a talk service.
  std::unique_ptr<TTalkInterface> CreateInterface(const std::string& deviceName) override;

 private:
  TDeviceManager& devices_;
  TTalkClient* client_;
};

// Start-up: the factory under "TalkInterfaceFactory" in the object registry.
void RegisterTalkInterfaceFactory(TObjectRegistryManager& registry, TTalkInterfaceFactory& factory);
