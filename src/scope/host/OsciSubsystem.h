#pragma once
// The oscilloscope as the program installs it: the "OsciService" device
// service class and the oscilloscope manager with the default settings of
// the program registry's "Oscilloscope" directory.
#include <memory>

#include "app/install/Subsystem.h"

class TOsciManager;

class TOsciSubsystem final : public TSubsystem {
 public:
  TOsciSubsystem();
  ~TOsciSubsystem() override;
  const char* Name() const override { return "OsciService"; }
  void Install(TProgramContext& program) override;

 private:
  std::unique_ptr<TOsciManager> manager_;
};
