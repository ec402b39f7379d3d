/*
 * Installs the messages service class with the device manager and creates the program's messages
 * manager, published both through SetProgramMessagesManager and to the program context.
 */
#include "messages/host/MessagesSubsystem.h"

#include "devices/DeviceManager.h"
#include "messages/MessagesAppView.h"
#include "messages/MessagesManager.h"
#include "messages/MessagesService.h"

TMessagesSubsystem::TMessagesSubsystem() = default;

TMessagesSubsystem::~TMessagesSubsystem() {
  // Clears the global only while it still points at this subsystem's manager, which is freed right
  // after.
  if (ProgramMessagesManager() == manager_.get()) SetProgramMessagesManager(nullptr);
}

void TMessagesSubsystem::Install(TProgramContext& program) {
  program.services.Need<TDeviceManager>(Name(), "device manager")
      .RegisterDeviceService<TMessagesService>(TMessagesService::kServiceName);
  manager_ = std::make_unique<TMessagesManager>();
  viewFactory_ = std::make_unique<TMessagesViewFactory>();
  // Without windows there is nothing to open a view in.
  if (TMessagesViewFactory::HasFormMaker()) manager_->ViewFactory = viewFactory_.get();
  SetProgramMessagesManager(manager_.get());
  Provide(program, manager_.get());
}
