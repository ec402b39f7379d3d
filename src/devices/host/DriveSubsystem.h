#pragma once
// The drive service as the program installs it: the "DriveService" device
// service class and the "DriveService" host script class. It keeps nothing
// of its own; each device owns its drive service.
#include "app/install/Subsystem.h"

class TDriveSubsystem final : public TSubsystem {
 public:
  const char* Name() const override { return "DriveService"; }
  void OfferScriptClasses(TScriptClassOffers& offers) override;
  void Install(TProgramContext& program) override;
};
