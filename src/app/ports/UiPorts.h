#pragma once
// What the core asks of whatever shows things to the engineer. One
// implementation drives Qt windows (src/ui), one runs headless (-NoForm),
// and tests use fakes. The core never includes a toolkit header.
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The program's main loop: Qt's event loop, or the headless poll loop.
class IMainLoopHost {
 public:
  virtual ~IMainLoopHost() = default;
  virtual void Wake() = 0;                                   // any thread
  virtual void PostToMain(std::function<void()> call) = 0;  // any thread
  virtual void Quit(int exitCode) = 0;                       // main thread
  virtual int Run() = 0;
};

enum class MsgKind { Information, Warning, Error, Confirmation };

class IUserNotifier {
 public:
  virtual ~IUserNotifier() = default;
  // An OK-only message box; returns at once (shown non-modally inside steps).
  virtual void Message(std::string_view text, MsgKind kind) = 0;
  virtual void Beep() = 0;
};

// Where the debug log's lines land: the debug window's memo, or stderr
// without windows. Called on the main thread only.
class IDebugSink {
 public:
  virtual ~IDebugSink() = default;
  virtual void AppendLine(std::string_view line) = 0;
  virtual void Clear() = 0;
};

// An application window that the main form keeps in its window list.
class IAppWindow {
 public:
  virtual ~IAppWindow() = default;
  virtual std::string Caption() const = 0;
  virtual void ShowWindow() = 0;
};

// The windows the main form itself opens.
class IAppShell {
 public:
  virtual ~IAppShell() = default;
  // The module tree window with its caption (and icon file, may be empty);
  // it registers itself through the main form. Returns false when this
  // shell has no windows (headless).
  virtual bool OpenModuleTreeWindow(const std::string& caption, const std::string& iconFile) = 0;
  virtual void ShowDebugWindow() = 0;
  // A tool window chosen from the tool menu, by its caption there; a shell
  // without that window ignores it.
  virtual void ShowToolWindow(const std::string& caption) { (void)caption; }
  // The selection dialog before a configuration is saved or loaded: entries
  // (name, image) all ticked at first; false for Cancel, else kept gets the
  // names still ticked, in order. Without windows every entry is kept.
  virtual bool SelectEntries(const std::string& caption, const std::string& rootText,
                             const std::vector<std::pair<std::string, int>>& entries, std::vector<std::string>& kept) {
    (void)caption;
    (void)rootText;
    kept.clear();
    for (const auto& entry : entries) kept.push_back(entry.first);
    return true;
  }
  // SERVER mode: the main form, captioned "Server", becomes visible.
  virtual void ShowServerForm(const std::string& caption) = 0;
};
