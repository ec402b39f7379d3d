#pragma once
// The host script classes the program announces at start-up, and what they
// reach of the program. Start-up announces them before the talk server, the
// device manager and the other managers exist, so those are reached through
// getters that answer nullptr until (and after) the manager lives; a class
// that needs a missing one fails with a clear error when a script uses it.
#include <functional>

class IAppShell;
class ILogWindowFactory;
class IUserNotifier;
class TCommPortManager;
class TDeviceManager;
class TLogWindowManager;
class TScriptTaskManager;
class TStorageManager;
class TTalkServer;
class TUnitManager;

struct THostEnvironment {
  TStorageManager* storage = nullptr;  // announces the classes; must be set
  std::function<TDeviceManager*()> devices;
  std::function<TTalkServer*()> talkServer;
  std::function<TCommPortManager*()> commPorts;
  std::function<TScriptTaskManager*()> scriptTasks;
  std::function<TLogWindowManager*()> logWindows;
  std::function<TUnitManager*()> units;
  // The main form's user interface ports (not owned; may be nullptr).
  IUserNotifier* notifier = nullptr;
  IAppShell* shell = nullptr;
  ILogWindowFactory* logWindowFactory = nullptr;
};

// Announces every host class built so far in the start-up order, flags 1.
// A name announced already fails with the storage manager's error.
void AnnounceHostClasses(const THostEnvironment& environment);
