#pragma once
// Units as the program installs them: the "UnitService" device service
// class, the unit manager with the program's base units, and the
// "UnitService" host script class.
#include <memory>

#include "app/install/Subsystem.h"

class TUnitManager;

class TUnitSubsystem final : public TSubsystem {
 public:
  TUnitSubsystem();
  ~TUnitSubsystem() override;
  const char* Name() const override { return "UnitService"; }
  void OfferScriptClasses(TScriptClassOffers& offers) override;
  void Install(TProgramContext& program) override;

 private:
  std::unique_ptr<TUnitManager> manager_;
};
