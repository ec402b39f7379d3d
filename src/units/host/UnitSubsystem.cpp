/*
 * Installs units into the program: it registers the unit device service class, creates the unit
 * manager with its base units, and offers the script class.
 */
#include "units/host/UnitSubsystem.h"

#include "app/ports/UiPorts.h"
#include "devices/DeviceManager.h"
#include "script/StorageManager.h"
#include "units/UnitManager.h"
#include "units/UnitService.h"
#include "units/host/UnitScriptClass.h"

// Defined here, where TUnitManager is complete, so the unique_ptr can delete it.
TUnitSubsystem::~TUnitSubsystem() = default;

TUnitSubsystem::TUnitSubsystem() = default;

void TUnitSubsystem::OfferScriptClasses(TScriptClassOffers& offers) {
  offers.Offer<TUnitScriptClass>("UnitService");
}

void TUnitSubsystem::Install(TProgramContext& program) {
  program.services.Need<TDeviceManager>(Name(), "device manager").RegisterDeviceService<TUnitService>("UnitService");
  IUserNotifier* notifier = program.notifier;
  manager_ = std::make_unique<TUnitManager>(program.services.Need<TStorageManager>(Name(), "storage manager"),
                                            [notifier](const std::string& text) {
                                              notifier->Message(text, MsgKind::Error);
                                            });
  // The base units are loaded before the manager is provided, and loading errors reach the user
  // through the captured notifier.
  manager_->LoadBaseUnits("archive://Archives\\UnitService\\Units.stx");
  Provide(program, manager_.get());
}
