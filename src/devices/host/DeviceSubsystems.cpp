/*
 * Installs the service client pool and the device manager as program subsystems. Each Install
 * makes its object, publishes it as the program-wide instance and provides it to the program.
 * Teardown clears the program-wide pointer only while it still points at this instance. The device
 * manager subsystem also routes device messages to the user notifier as errors until it is
 * released.
 */
#include "devices/host/DeviceSubsystems.h"

#include "app/ports/UiPorts.h"
#include "app/registry/ProgramRegistry.h"
#include "devices/DeviceManager.h"
#include "devices/DeviceMessages.h"
#include "devices/ServiceClientPool.h"
#include "devices/host/DeviceScriptClass.h"
#include "runtime/MxScheduler.h"

TServiceClientSubsystem::~TServiceClientSubsystem() {
  // If another pool has been set since, that one is left in place.
  if (pool_ && ProgramServiceClientPool() == pool_.get()) SetProgramServiceClientPool(nullptr);
}

TServiceClientSubsystem::TServiceClientSubsystem() = default;

void TServiceClientSubsystem::Install(TProgramContext& program) {
  pool_ = std::make_unique<TServiceClientPool>();
  SetProgramServiceClientPool(pool_.get());
  Provide(program, pool_.get());
}

TDeviceManagerSubsystem::TDeviceManagerSubsystem() = default;
TDeviceManagerSubsystem::~TDeviceManagerSubsystem() { Release(); }

void TDeviceManagerSubsystem::OfferScriptClasses(TScriptClassOffers& offers) {
  offers.Offer<TDeviceScriptClass>("Device");
}

void TDeviceManagerSubsystem::Install(TProgramContext& program) {
  manager_ = std::make_unique<TDeviceManager>(
      program.services.Need<TProgramRegistry>(Name(), "program registry"),
      program.services.Need<TMxScheduler>(Name(), "main scheduler"));
  SetProgramDeviceManager(manager_.get());
  IUserNotifier* notifier = program.notifier;
  devices::SetMessageSink([notifier](std::string_view text) { notifier->Message(text, MsgKind::Error); });
  Provide(program, manager_.get());
}

void TDeviceManagerSubsystem::Release() {
  if (!manager_) return;
  Withdraw();
  if (ProgramDeviceManager() == manager_.get()) SetProgramDeviceManager(nullptr);
  manager_.reset();
  // The sink is dropped only after the manager is gone, so messages raised during its teardown
  // still reach the notifier.
  devices::SetMessageSink(nullptr);
}
