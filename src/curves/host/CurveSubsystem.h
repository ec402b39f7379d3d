#pragma once
// Curves as the program installs them: the data object kinds (curves
// first), the curve manager with the five wizards and the installation's
// curve tables, each device's curve and data services, and the object
// windows' manager.
#include <memory>

#include "app/install/Subsystem.h"

class TCurveManager;
class TEloDataTypeList;
class TObjCntManager;

class TCurveSubsystem final : public TSubsystem {
 public:
  TCurveSubsystem();
  ~TCurveSubsystem() override;
  const char* Name() const override { return "CurveManager"; }
  void Install(TProgramContext& program) override;

 private:
  std::unique_ptr<TCurveManager> manager_;
  std::unique_ptr<TEloDataTypeList> dataTypes_;
  std::unique_ptr<TObjCntManager> objects_;
};
