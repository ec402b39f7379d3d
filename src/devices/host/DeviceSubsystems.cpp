#include "devices/host/DeviceSubsystems.h"

#include "app/ports/UiPorts.h"
#include "app/registry/ProgramRegistry.h"
#include "devices/DeviceManager.h"
#include "devices/DeviceMessages.h"
#include "devices/ServiceClientPool.h"
#include "devices/host/DeviceScriptClass.h"
#include "runtime/MxScheduler.h"

TServiceClientSubsystem::~TServiceClientSubsystem() {
  if (!pool_) return;
  program_->services.Withdraw(pool_.get());
  if (ProgramServiceClientPool() == pool_.get()) SetProgramServiceClientPool(nullptr);
}

TServiceClientSubsystem::TServiceClientSubsystem() = default;

void TServiceClientSubsystem::Install(TProgramContext& program) {
  program_ = &program;
  pool_ = std::make_unique<TServiceClientPool>();
  SetProgramServiceClientPool(pool_.get());
  program.services.Provide(pool_.get());
}

TDeviceManagerSubsystem::TDeviceManagerSubsystem() = default;
TDeviceManagerSubsystem::~TDeviceManagerSubsystem() { Release(); }

void TDeviceManagerSubsystem::OfferScriptClasses(TScriptClassOffers& offers) {
  offers.Offer<TDeviceScriptClass>("Device");
}

void TDeviceManagerSubsystem::Install(TProgramContext& program) {
  program_ = &program;
  manager_ = std::make_unique<TDeviceManager>(
      program.services.Need<TProgramRegistry>(Name(), "program registry"),
      program.services.Need<TMxScheduler>(Name(), "main scheduler"));
  SetProgramDeviceManager(manager_.get());
  IUserNotifier* notifier = program.notifier;
  devices::SetMessageSink([notifier](std::string_view text) { notifier->Message(text, MsgKind::Error); });
  program.services.Provide(manager_.get());
}

void TDeviceManagerSubsystem::Release() {
  if (!manager_) return;
  program_->services.Withdraw(manager_.get());
  if (ProgramDeviceManager() == manager_.get()) SetProgramDeviceManager(nullptr);
  manager_.reset();
  devices::SetMessageSink(nullptr);
}
