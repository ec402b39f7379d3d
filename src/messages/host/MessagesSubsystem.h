#pragma once
// The drive's messages as the program installs them: the "MessagesService"
// device service class and the factory of the view its node opens.
#include <memory>

#include "app/install/Subsystem.h"

class TMessagesViewFactory;

class TMessagesSubsystem final : public TSubsystem {
 public:
  TMessagesSubsystem();
  ~TMessagesSubsystem() override;
  const char* Name() const override { return "MessagesService"; }
  void Install(TProgramContext& program) override;

 private:
  std::unique_ptr<TMessagesViewFactory> viewFactory_;
};
