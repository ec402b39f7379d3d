#pragma once
// What the host script classes reach of the program. The classes are
// announced at start-up before the talk server, the device manager and the
// other managers exist, so they find those through the program's services
// when a script uses them; a class whose manager is missing fails then with
// a clear error.
#include "app/registry/ProgramServices.h"

class IAppShell;
class ILogWindowFactory;
class IUserNotifier;
class TStorageManager;

struct THostEnvironment {
  TStorageManager* storage = nullptr;           // announces the classes; must be set
  const TProgramServices* services = nullptr;  // the managers; none at all when nullptr
  // The main form's user interface ports (not owned; may be nullptr).
  IUserNotifier* notifier = nullptr;
  IAppShell* shell = nullptr;
  ILogWindowFactory* logWindowFactory = nullptr;

  template <class T>
  T* Find() const {
    return services != nullptr ? services->Find<T>() : nullptr;
  }
  // "<who>: no <what>" while the manager is missing.
  template <class T>
  T& Need(const std::string& who, const char* what) const {
    static const TProgramServices kNone;
    return (services != nullptr ? *services : kNone).Need<T>(who, what);
  }
};
