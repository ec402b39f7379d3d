/*
 * Registers the "DriveService" script class for scripts, and the drive service class with the
 * device manager so that each device gets a drive service of its own.
 */
#include "devices/host/DriveSubsystem.h"

#include "devices/DeviceManager.h"
#include "devices/host/DriveScriptClass.h"
#include "devices/modules/DriveService.h"

void TDriveSubsystem::OfferScriptClasses(TScriptClassOffers& offers) {
  offers.Offer<TDriveScriptClass>("DriveService");
}

void TDriveSubsystem::Install(TProgramContext& program) {
  program.services.Need<TDeviceManager>(Name(), "device manager")
      .RegisterDeviceService<TDriveService>(TDriveService::kServiceName);
}
