/*
 * Creates talk interfaces for the devices that scripts and loaders name, each on that device's
 * "TalkService", and registers the factory in the object registry.
 */
#include "talk/TalkInterfaceFactory.h"

#include "app/registry/ObjectRegistry.h"
#include "devices/DeviceManager.h"
#include "runtime/Exception.h"
#include "talk/TalkService.h"

std::unique_ptr<TTalkInterface> TTalkInterfaceFactoryImplementation::CreateInterface(const std::string& deviceName) {
  TDeviceService& service = devices_.GetDeviceService(deviceName, "TalkService");
  // Only a basic talk service carries the pattern instances the interface works on, so any other
  // kind of service raises.
  auto* talk = dynamic_cast<TBasicTalkService*>(&service);
  if (talk == nullptr)
    throw Exception(std::string(kClassName) + ".CreateInterface: the talk service of device '" + deviceName +
                    "' is not a basic talk service");
  return std::make_unique<TTalkInterfaceImplementation>(talk->Patterns, client_);
}

void RegisterTalkInterfaceFactory(TObjectRegistryManager& registry, TTalkInterfaceFactory& factory) {
  registry.RegisterObject(&factory, TTalkInterfaceFactory::kRegistryName, "TTalkInterfaceFactory", 1, 0);
}
