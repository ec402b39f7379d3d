/*
 * Registers the loader service class with the device manager under its service name.
 */
#include "loader/host/LoaderSubsystem.h"

#include "devices/DeviceManager.h"
#include "loader/LoaderService.h"

void TLoaderSubsystem::Install(TProgramContext& program) {
  program.services.Need<TDeviceManager>(Name(), "device manager")
      .RegisterDeviceService<TLoaderService>(TLoaderService::kServiceName);
}
