// The program's subsystems in start-up order, with the main form's own steps
// between them. A new subsystem joins with one line here; what it installs
// lives in its own folder. The host script classes are announced in their
// own fixed order (TScriptClassOffers) and the device service classes in the
// order of these lines.
#include <functional>
#include <memory>

#include "app/MainForm.h"
#include "app/ShellSubsystems.h"
#include "curves/host/CurveSubsystem.h"
#include "curves/host/ProfileSubsystem.h"
#include "devices/host/DeviceSubsystems.h"
#include "devices/host/DriveSubsystem.h"
#include "devices/modules/ModuleSubsystems.h"
#include "loader/host/LoaderSubsystem.h"
#include "messages/host/MessagesSubsystem.h"
#include "params/host/ParameterSubsystem.h"
#include "scope/host/OsciSubsystem.h"
#include "script/host/ScriptSubsystems.h"
#include "talk/host/RemoteMessaging.h"
#include "talk/host/TalkSubsystems.h"
#include "units/host/UnitSubsystem.h"
#include "variables/host/VariableSubsystem.h"

namespace {

// One of the main form's own steps in the list.
class TFormStep final : public TSubsystem {
 public:
  TFormStep(const char* name, std::function<void()> step) : name_(name), step_(std::move(step)) {}
  const char* Name() const override { return name_; }
  void Install(TProgramContext&) override { step_(); }

 private:
  const char* name_;
  std::function<void()> step_;
};

template <class Subsystem>
Subsystem* Add(TSubsystemList& list) {
  auto subsystem = std::make_unique<Subsystem>();
  Subsystem* added = subsystem.get();
  list.Add(std::move(subsystem));
  return added;
}

}  // namespace

void TMainForm::ListSubsystems() {
  TSubsystemList& list = subsystems_;
  Add<TLogWindowSubsystem>(list);
  Add<TScriptStorageSubsystem>(list);  // announces the host script classes
  Add<TScriptTaskSubsystem>(list);
  Add<TScriptFormSubsystem>(list);
  list.Add(std::make_unique<TFormStep>("CommandLine", [this] { ReadCommandLine(); }));
  Add<TCommPortSubsystem>(list);
  configuration_ = Add<TConfigurationSubsystem>(list);
  Add<TMainSchedulerSubsystem>(list);
  Add<TMessageSubsystem>(list);
  Add<TServiceClientSubsystem>(list);
  list.Add(std::make_unique<TFormStep>("MenusAndActions", [this] { CreateMenusAndActions(); }));
  // The drive side.
  Add<TTalkServerSubsystem>(list);
  Add<TTalkClientSubsystem>(list);
  Add<TRemoteMessagingSubsystem>(list);
  Add<TDeviceManagerSubsystem>(list);
  Add<TModuleSubsystem>(list);
  Add<TTalkServiceSubsystem>(list);
  Add<TStatusSubsystem>(list);
  Add<TParameterSubsystem>(list);
  Add<TUnitSubsystem>(list);
  Add<TDriveSubsystem>(list);
  Add<TVariableSubsystem>(list);
  Add<TOsciSubsystem>(list);
  Add<TCurveSubsystem>(list);
  Add<TProfileSubsystem>(list);
  Add<TLoaderSubsystem>(list);
  Add<TMessagesSubsystem>(list);
  list.Add(std::make_unique<TFormStep>("LanguageAndUnitSystem", [this] { SelectLanguageAndUnitSystem(); }));
}
