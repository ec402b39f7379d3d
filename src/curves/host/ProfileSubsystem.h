#pragma once
// Profiles as the program installs them: the profile manager with the
// views of the profile windows, and each device's profile service.
#include <memory>

#include "app/install/Subsystem.h"

class TProfileManager;

class TProfileSubsystem final : public TSubsystem {
 public:
  TProfileSubsystem();
  ~TProfileSubsystem() override;
  const char* Name() const override { return "ProfileManager"; }
  void Install(TProgramContext& program) override;

 private:
  std::unique_ptr<TProfileManager> manager_;
};
