#pragma once
// Variables as the program installs them: the "VariableService" device
// service class and the variable manager with the nine variable classes,
// configured from the program registry's "Variable" directory, and the
// factories of the views the module tree window opens: the section list for
// a variable service, a section's variable list.
#include <memory>

#include "app/install/Subsystem.h"

class TVarAppViewFactory;
class TVarDirViewFactory;
class TVariableManager;

class TVariableSubsystem final : public TSubsystem {
 public:
  TVariableSubsystem();
  ~TVariableSubsystem() override;
  const char* Name() const override { return "VariableService"; }
  void Install(TProgramContext& program) override;

 private:
  std::unique_ptr<TVariableManager> manager_;
  std::unique_ptr<TVarDirViewFactory> dirViewFactory_;
  std::unique_ptr<TVarAppViewFactory> appViewFactory_;
};
