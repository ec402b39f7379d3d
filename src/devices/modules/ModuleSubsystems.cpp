/*
 * Installs the module and status services with the device manager. It also gives the module
 * service its configuration hooks: progress is shown in log windows, and the choice of data goes
 * through the shell's selection dialog. The module subsystem's destructor removes those hooks
 * again.
 */
#include "devices/modules/ModuleSubsystems.h"

#include "app/log/LogWindowManager.h"
#include "app/ports/UiPorts.h"
#include "devices/DeviceManager.h"
#include "devices/modules/ConfigurationUi.h"
#include "devices/modules/ModuleService.h"
#include "devices/modules/StatusService.h"

namespace {

// The hooks look up the log window manager on every call, through a pointer to the program's
// services, so the manager is needed only once a window is used.
TConfigurationUi ConfigurationWindows(TProgramContext& program) {
  const TProgramServices* services = &program.services;
  const auto logWindows = [services] {
    return &services->Need<TLogWindowManager>("ConfigurationUi", "log window manager");
  };
  TConfigurationUi ui;
  ui.OpenProgress = [logWindows](const std::string& title, std::function<void()> onAbort) {
    // The abort callback is moved into the window's action and runs whatever window it is given.
    return logWindows()->Open(title, [onAbort = std::move(onAbort)](ILogWindow&) { onAbort(); }, nullptr);
  };
  ui.AddProgress = [logWindows](ILogWindow* window, std::string_view text) { logWindows()->AddLine(window, text); };
  ui.CloseProgress = [logWindows](ILogWindow* window) { logWindows()->Close(window); };
  IAppShell* shell = program.shell;
  // Entries reach the shell as name and image-index pairs; the shell's answer becomes the hook's
  // answer, with kept filled in.
  ui.Select = [shell](const std::string& caption, const std::string& rootText,
                      const std::vector<TSelectionEntry>& entries, std::vector<std::string>& kept) {
    std::vector<std::pair<std::string, int>> shown;
    for (const TSelectionEntry& entry : entries) shown.emplace_back(entry.Name, entry.ImageIndex);
    return shell->SelectEntries(caption, rootText, shown, kept);
  };
  return ui;
}

}  // namespace

TModuleSubsystem::~TModuleSubsystem() {
  // Only an installed subsystem clears the hooks, which refer to the program's services and shell.
  if (installed_) SetConfigurationUi({});  // it reaches the log window manager
}

void TModuleSubsystem::Install(TProgramContext& program) {
  TDeviceManager& devices = program.services.Need<TDeviceManager>(Name(), "device manager");
  SetConfigurationUi(ConfigurationWindows(program));
  installed_ = true;
  devices.RegisterDeviceService<TModuleService>("ModuleService");
}

void TStatusSubsystem::Install(TProgramContext& program) {
  program.services.Need<TDeviceManager>(Name(), "device manager").RegisterDeviceService<TStatusService>("StatusService");
}
