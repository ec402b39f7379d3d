#pragma once
// The oscilloscope as the program installs it: the "OsciService" device
// service class, the oscilloscope manager with the default settings of
// the program registry's "Oscilloscope" directory, and the factories of the
// views the module tree window opens: the recording list for a service, a
// setting's graph window.
#include <memory>

#include "app/install/Subsystem.h"

class TOsciGraphViewFactory;
class TOsciItemsViewFactory;
class TOsciManager;

class TOsciSubsystem final : public TSubsystem {
 public:
  TOsciSubsystem();
  ~TOsciSubsystem() override;
  const char* Name() const override { return "OsciService"; }
  void Install(TProgramContext& program) override;

 private:
  std::unique_ptr<TOsciManager> manager_;
  std::unique_ptr<TOsciItemsViewFactory> itemsViewFactory_;
  std::unique_ptr<TOsciGraphViewFactory> graphViewFactory_;
};
