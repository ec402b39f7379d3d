#pragma once
// The module and status services as the program installs them. The module
// service's configuration saves and loads show their progress in log
// windows and ask which data to take through the shell's selection dialog.
#include "app/install/Subsystem.h"

class TModuleSubsystem final : public TSubsystem {
 public:
  ~TModuleSubsystem() override;
  const char* Name() const override { return "ModuleService"; }
  void Install(TProgramContext& program) override;

 private:
  bool installed_ = false;
};

class TStatusSubsystem final : public TSubsystem {
 public:
  const char* Name() const override { return "StatusService"; }
  void Install(TProgramContext& program) override;
};
