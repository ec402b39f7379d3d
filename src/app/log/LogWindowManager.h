#pragma once
// Opens, feeds and closes the log windows, in opening order. The main form
// gives it its RegisterWindow/UnregisterWindow as the two hooks. Calls on a
// window that is no longer open do nothing.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/ports/LogWindowPorts.h"

class TLogWindowManager {
 public:
  explicit TLogWindowManager(ILogWindowFactory& factory) : factory_(factory) {}
  ~TLogWindowManager();  // closes every window still open
  TLogWindowManager(const TLogWindowManager&) = delete;
  TLogWindowManager& operator=(const TLogWindowManager&) = delete;

  ILogWindow* Open(const std::string& title, std::function<void(ILogWindow&)> onAbort, void* owner);
  void AddLine(ILogWindow* window, std::string_view text);
  void Close(ILogWindow* window);
  const std::vector<ILogWindow*>& Windows() const { return windows_; }

  std::function<void(IAppWindow&)> OnOpen;
  std::function<void(IAppWindow&)> OnClose;

 private:
  bool IsOpen(const ILogWindow* window) const;
  ILogWindowFactory& factory_;
  std::vector<ILogWindow*> windows_;
};

// The log window of -NoForm: keeps its lines, shows nothing.
class THeadlessLogWindow final : public ILogWindow {
 public:
  explicit THeadlessLogWindow(std::string title) : title_(std::move(title)) {}
  std::string Caption() const override { return title_; }
  void ShowWindow() override {}
  void AddLine(std::string_view text) override { lines_.emplace_back(text); }
  void SetOnAbort(std::function<void()> onAbort) override { onAbort_ = std::move(onAbort); }
  void CloseByManager() override { delete this; }
  void Abort() {
    if (onAbort_) onAbort_();
  }
  const std::vector<std::string>& Lines() const { return lines_; }

 private:
  std::string title_;
  std::vector<std::string> lines_;
  std::function<void()> onAbort_;
};

class THeadlessLogWindowFactory final : public ILogWindowFactory {
 public:
  ILogWindow* Create(const std::string& title) override { return new THeadlessLogWindow(title); }
};
