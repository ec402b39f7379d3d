#pragma once
// The loader as the program installs it: the "LoaderService" device service
// class, whose plugins every online device gets at its start.
#include "app/install/Subsystem.h"

class TLoaderSubsystem final : public TSubsystem {
 public:
  const char* Name() const override { return "LoaderService"; }
  void Install(TProgramContext& program) override;
};
