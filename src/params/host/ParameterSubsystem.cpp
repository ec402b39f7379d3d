/*
 * Installs parameters into a program. It registers the parameter device service, then builds the
 * manager and configures it from the registry's "Parameter" dictionary when one exists. After
 * registering the standard classes it creates the view factory. The manager is published both as
 * the program-wide parameter manager and through Provide. The destructor clears the program-wide
 * pointer only if it still points at this subsystem's manager.
 */
#include "params/host/ParameterSubsystem.h"

#include <exception>

#include "app/log/DebugLog.h"
#include "app/registry/ProgramRegistry.h"
#include "devices/DeviceManager.h"
#include "params/ParameterAppView.h"
#include "params/ParameterManager.h"
#include "params/ParameterService.h"
#include "params/host/ParameterScriptClass.h"
#include "script/SLDictionary.h"
#include "script/StorageManager.h"
#include "units/UnitManager.h"

TParameterSubsystem::TParameterSubsystem() = default;

TParameterSubsystem::~TParameterSubsystem() {
  // Only cleared when it is still this manager, so a manager set later by someone else stays in
  // place.
  if (ProgramParameterManager() == manager_.get()) SetProgramParameterManager(nullptr);
}

void TParameterSubsystem::OfferScriptClasses(TScriptClassOffers& offers) {
  offers.Offer<TParameterServiceScriptClass>("ParameterService");
}

void TParameterSubsystem::Install(TProgramContext& program) {
  program.services.Need<TDeviceManager>(Name(), "device manager")
      .RegisterDeviceService<TParameterService>(TParameterService::kServiceName);
  manager_ = std::make_unique<TParameterManager>();
  if (const TProgramRegistry* registry = program.services.Find<TProgramRegistry>()) {
    // A broken display setting must not keep the parameters away.
    try {
      // A "Parameter" entry that is not a dictionary is skipped without a warning.
      if (registry->Root()->NameExists("Parameter"))
        if (auto* config = dynamic_cast<TSLDictionary*>(registry->Root()->GetObjWithName("Parameter")))
          manager_->Configure(*config);
    } catch (const std::exception& e) {
      DebugWarning(std::string("Parameter: ") + e.what());
    }
  }
  // Standard classes are registered after Configure has run.
  manager_->RegisterStandardClasses();
  const TProgramServices* services = &program.services;
  viewFactory_ = std::make_unique<TParAppViewFactory>(
      [services] {
        const TUnitManager* units = services->Find<TUnitManager>();
        return units != nullptr ? units->UnitSystem() : usSI;
      },
      program.services.Find<TStorageManager>());
  // Without windows there is nothing to open a view in.
  if (TParAppViewFactory::HasFormMaker()) manager_->ViewFactory = viewFactory_.get();
  SetProgramParameterManager(manager_.get());
  Provide(program, manager_.get());
}
