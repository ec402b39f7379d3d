#pragma once
// What the subsystems share while the program installs them: the managers
// installed so far (by class), the user interface ports, the command line
// and the few process-wide values that start-up settles. Owned by the main
// form; installation and removal run on the main thread.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/install/HostEnvironment.h"
#include "app/install/ScriptClassOffers.h"
#include "app/registry/ProgramServices.h"

class IAppShell;
class IAppWindow;
class ILogWindowFactory;
class IMainLoopHost;
class IUserNotifier;
struct IClipboard;

struct TProgramContext {
  TProgramServices services;

  // The main form's ports (not owned). Without a clipboard the storage
  // subsystem keeps one in the process.
  IMainLoopHost* loop = nullptr;
  IUserNotifier* notifier = nullptr;
  IAppShell* shell = nullptr;
  ILogWindowFactory* logWindows = nullptr;
  IClipboard* clipboard = nullptr;

  std::vector<std::string> args;  // the command line without the program file
  std::string executablePath;
  std::string programDir;         // the program file's directory, with a trailing separator

  // The main form's window list, which every log window joins while open.
  std::function<void(IAppWindow&)> windowOpened;
  std::function<void(IAppWindow&)> windowClosed;
  // A script task started or ended.
  std::function<void()> scriptsChanged;

  // The drive-side values that start-up settles from the options and the
  // configuration's "COMMUNICATION" directory.
  uint32_t baudRate = 38400;
  uint16_t talkServerNode = 0;
  uint16_t talkServerDomain = 0;

  // Every subsystem's host script classes, announced once the storage
  // manager exists.
  TScriptClassOffers scriptClasses;

  THostEnvironment HostEnvironment() const;
};
