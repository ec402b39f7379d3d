#pragma once
// Curves as the program installs them: the curve manager with the five
// wizards and the installation's curve tables.
#include <memory>

#include "app/install/Subsystem.h"

class TCurveManager;

class TCurveSubsystem final : public TSubsystem {
 public:
  TCurveSubsystem();
  ~TCurveSubsystem() override;
  const char* Name() const override { return "CurveManager"; }
  void Install(TProgramContext& program) override;

 private:
  std::unique_ptr<TCurveManager> manager_;
};
