/*
 * Installs the variable subsystem. It registers the variable device service with the device
 * manager. It then builds a variable manager, configures it from the registry's "Variable"
 * dictionary when one is there, and wires it to the unit system and to the view factories. Finally
 * it publishes the manager both as the program-wide manager and through Provide. The destructor
 * undoes only the program-wide pointer, and only while that pointer still points at this manager.
 */
#include "variables/host/VariableSubsystem.h"

#include <exception>

#include "app/log/DebugLog.h"
#include "app/registry/ProgramRegistry.h"
#include "devices/DeviceManager.h"
#include "script/SLDictionary.h"
#include "units/UnitManager.h"
#include "variables/VarAppView.h"
#include "variables/VarDirAppView.h"
#include "variables/VariableManager.h"
#include "variables/VariableService.h"

TVariableSubsystem::TVariableSubsystem() = default;

TVariableSubsystem::~TVariableSubsystem() {
  // Another manager may have been set in the meantime; clearing the pointer then would cut that
  // manager off.
  if (ProgramVariableManager() == manager_.get()) SetProgramVariableManager(nullptr);
}

void TVariableSubsystem::Install(TProgramContext& program) {
  program.services.Need<TDeviceManager>(Name(), "device manager")
      .RegisterDeviceService<TVariableService>(TVariableService::kServiceName);
  manager_ = std::make_unique<TVariableManager>();
  // Without a registry the manager keeps its defaults. Standard classes are registered afterwards
  // either way.
  if (const TProgramRegistry* registry = program.services.Find<TProgramRegistry>()) {
    // A broken display setting must not keep the variables away.
    try {
      if (registry->Root()->NameExists("Variable"))
        if (auto* config = dynamic_cast<TSLDictionary*>(registry->Root()->GetObjWithName("Variable")))
          manager_->Configure(*config);
    } catch (const std::exception& e) {
      DebugWarning(std::string("Variable: ") + e.what());
    }
  }
  manager_->RegisterStandardClasses();
  const TProgramServices* services = &program.services;
  // The unit manager is looked up at each call rather than once, so it need not exist when this
  // subsystem installs. Without one the answer is SI. The captured services pointer must outlive
  // the manager.
  manager_->UnitSystem = [services] {
    const TUnitManager* units = services->Find<TUnitManager>();
    return units != nullptr ? units->UnitSystem() : usSI;
  };
  dirViewFactory_ = std::make_unique<TVarDirViewFactory>();
  // Without windows there is nothing to open a view in.
  if (TVarDirViewFactory::HasFormMaker()) manager_->DirViewFactory = dirViewFactory_.get();
  appViewFactory_ = std::make_unique<TVarAppViewFactory>(manager_.get());
  if (TVarAppViewFactory::HasFormMaker()) manager_->AppViewFactory = appViewFactory_.get();
  SetProgramVariableManager(manager_.get());
  Provide(program, manager_.get());
}
