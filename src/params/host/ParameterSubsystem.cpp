#include "params/host/ParameterSubsystem.h"

#include <exception>

#include "app/log/DebugLog.h"
#include "app/registry/ProgramRegistry.h"
#include "devices/DeviceManager.h"
#include "params/ParameterManager.h"
#include "params/ParameterService.h"
#include "params/host/ParameterScriptClass.h"
#include "script/SLDictionary.h"

TParameterSubsystem::TParameterSubsystem() = default;

TParameterSubsystem::~TParameterSubsystem() {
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
      if (registry->Root()->NameExists("Parameter"))
        if (auto* config = dynamic_cast<TSLDictionary*>(registry->Root()->GetObjWithName("Parameter")))
          manager_->Configure(*config);
    } catch (const std::exception& e) {
      DebugWarning(std::string("Parameter: ") + e.what());
    }
  }
  manager_->RegisterStandardClasses();
  SetProgramParameterManager(manager_.get());
  Provide(program, manager_.get());
}
