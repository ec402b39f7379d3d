#pragma once
// Small progress windows of long operations (loading or saving a drive
// configuration): a title, lines of text and an "&Abort" button. The Qt
// windows implement this; without windows an in-memory one stands in.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/ports/UiPorts.h"

class ILogWindow : public IAppWindow {
 public:
  virtual void AddLine(std::string_view text) = 0;
  // "&Abort" calls this.
  virtual void SetOnAbort(std::function<void()> onAbort) = 0;
  // Closes and frees the window. Only the log window manager calls it: the
  // window refuses to be closed any other way.
  virtual void CloseByManager() = 0;
};

class ILogWindowFactory {
 public:
  virtual ~ILogWindowFactory() = default;
  // A new, shown window; it frees itself in CloseByManager().
  virtual ILogWindow* Create(const std::string& title) = 0;
};
