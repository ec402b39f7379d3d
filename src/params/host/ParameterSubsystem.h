#pragma once
// Parameters as the program installs them: the "ParameterService" device
// service class, the parameter manager with the nineteen parameter kinds
// (configured from the program registry's "Parameter" directory), and the
// "ParameterService" host script class, and the factory of the parameter
// views that the module tree window opens for parameter directories.
#include <memory>

#include "app/install/Subsystem.h"

class TParAppViewFactory;
class TParameterManager;

class TParameterSubsystem final : public TSubsystem {
 public:
  TParameterSubsystem();
  ~TParameterSubsystem() override;
  const char* Name() const override { return "ParameterService"; }
  void OfferScriptClasses(TScriptClassOffers& offers) override;
  void Install(TProgramContext& program) override;

 private:
  std::unique_ptr<TParameterManager> manager_;
  std::unique_ptr<TParAppViewFactory> viewFactory_;
};
