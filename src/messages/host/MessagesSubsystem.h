#pragma once
// The drive's messages as the program installs them: the "MessagesService"
// device service class and the messages manager with the factory of the
// view a service's node opens.
#include <memory>

#include "app/install/Subsystem.h"

class TMessagesManager;
class TMessagesViewFactory;

class TMessagesSubsystem final : public TSubsystem {
 public:
  TMessagesSubsystem();
  ~TMessagesSubsystem() override;
  const char* Name() const override { return "MessagesService"; }
  void Install(TProgramContext& program) override;

 private:
  std::unique_ptr<TMessagesManager> manager_;
  std::unique_ptr<TMessagesViewFactory> viewFactory_;
};
