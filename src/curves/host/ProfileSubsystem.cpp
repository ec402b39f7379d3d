/*
 * Installs profile support. It provides one profile manager and registers a profile service
 * factory, which hands each device's new service that manager so the service can give its nodes
 * the window views.
 */
#include "curves/host/ProfileSubsystem.h"

#include "curves/ProfileManager.h"
#include "curves/ProfileService.h"
#include "devices/DeviceManager.h"

TProfileSubsystem::TProfileSubsystem() = default;
TProfileSubsystem::~TProfileSubsystem() = default;

void TProfileSubsystem::Install(TProgramContext& program) {
  manager_ = std::make_unique<TProfileManager>();
  Provide(program, manager_.get());
  const TProfileManager* profiles = manager_.get();
  program.services.Need<TDeviceManager>(Name(), "device manager")
      .RegisterDeviceService(TProfileService::kServiceName, [profiles](TDevice& device, TSLDictionary* config) {
        return std::unique_ptr<TDeviceService>(std::make_unique<TProfileService>(device, config, profiles));
      });
}
