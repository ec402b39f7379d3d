/*
 * Installs the oscilloscope. It registers the device service class, creates the manager, feeds it
 * the registry's Oscilloscope defaults, and hooks up time units and view factories. Then it
 * publishes the manager program-wide and to the program's services. The subsystem owns the manager
 * and both factories, so they live exactly as long as it does.
 */
#include "scope/host/OsciSubsystem.h"

#include <exception>

#include "app/log/DebugLog.h"
#include "app/registry/ProgramRegistry.h"
#include "devices/DeviceManager.h"
#include "scope/OsciGraphAppView.h"
#include "scope/OsciItemsAppView.h"
#include "scope/OsciManager.h"
#include "scope/OsciService.h"
#include "script/SLDictionary.h"
#include "units/UnitManager.h"

TOsciSubsystem::TOsciSubsystem() = default;

TOsciSubsystem::~TOsciSubsystem() {
  // Cleared only when the program still points at this manager, so a manager installed later is
  // left alone.
  if (ProgramOsciManager() == manager_.get()) SetProgramOsciManager(nullptr);
}

void TOsciSubsystem::Install(TProgramContext& program) {
  program.services.Need<TDeviceManager>(Name(), "device manager")
      .RegisterDeviceService<TOsciService>(TOsciService::kServiceName);
  manager_ = std::make_unique<TOsciManager>();
  if (const TProgramRegistry* registry = program.services.Find<TProgramRegistry>()) {
    // Broken defaults must not keep the oscilloscope away.
    try {
      if (registry->Root()->NameExists("Oscilloscope"))
        if (auto* config = dynamic_cast<TSLDictionary*>(registry->Root()->GetObjWithName("Oscilloscope")))
          manager_->Configure(*config);
    } catch (const std::exception& e) {
      // Installation carries on after a configuration error, which is only logged.
      DebugWarning(std::string("Oscilloscope: ") + e.what());
    }
  }
  const TProgramServices* services = &program.services;
  // The unit manager is looked up on each call rather than now, so it may be provided after this
  // subsystem; the captured services pointer must outlive the manager.
  manager_->TimeUnits = [services]() -> const TBaseUnit* {
    const TUnitManager* units = services->Find<TUnitManager>();
    return units != nullptr ? units->FindBaseUnit("Time") : nullptr;
  };
  itemsViewFactory_ = std::make_unique<TOsciItemsViewFactory>();
  graphViewFactory_ = std::make_unique<TOsciGraphViewFactory>();
  // Without windows there is nothing to open a view in.
  if (TOsciItemsViewFactory::HasFormMaker()) manager_->ItemsViewFactory = itemsViewFactory_.get();
  if (TOsciGraphViewFactory::HasFormMaker()) manager_->GraphViewFactory = graphViewFactory_.get();
  SetProgramOsciManager(manager_.get());
  Provide(program, manager_.get());
}
