#include "messages/host/MessagesSubsystem.h"

#include "devices/DeviceManager.h"
#include "messages/MessagesAppView.h"
#include "messages/MessagesService.h"

TMessagesSubsystem::TMessagesSubsystem() = default;

TMessagesSubsystem::~TMessagesSubsystem() {
  TMessagesService::SetViewFactory(nullptr);
}

void TMessagesSubsystem::Install(TProgramContext& program) {
  program.services.Need<TDeviceManager>(Name(), "device manager")
      .RegisterDeviceService<TMessagesService>(TMessagesService::kServiceName);
  viewFactory_ = std::make_unique<TMessagesViewFactory>();
  // Without windows there is nothing to open a view in.
  if (TMessagesViewFactory::HasFormMaker()) TMessagesService::SetViewFactory(viewFactory_.get());
}
