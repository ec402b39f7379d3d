#include "curves/host/CurveSubsystem.h"

#include "app/ports/UiPorts.h"
#include "curves/CurveManager.h"
#include "script/StorageManager.h"

TCurveSubsystem::TCurveSubsystem() = default;
TCurveSubsystem::~TCurveSubsystem() = default;

void TCurveSubsystem::Install(TProgramContext& program) {
  IUserNotifier* notifier = program.notifier;
  manager_ = std::make_unique<TCurveManager>(program.services.Need<TStorageManager>(Name(), "storage manager"),
                                             [notifier](const std::string& text) {
                                               notifier->Message(text, MsgKind::Error);
                                             });
  manager_->RegisterStandardWizards();
  manager_->LoadCurveTypes();
  manager_->LoadCurveInfo();
  Provide(program, manager_.get());
}
