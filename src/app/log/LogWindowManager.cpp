/*
 * Keeps the open windows in a list. Open creates, wires, shows and records a window; Close drops
 * it from the list before handing it back through CloseByManager, which may free it.
 */
#include "app/log/LogWindowManager.h"

#include <algorithm>

TLogWindowManager::~TLogWindowManager() {
  while (!windows_.empty()) Close(windows_.back());
}

bool TLogWindowManager::IsOpen(const ILogWindow* window) const {
  return window != nullptr && std::find(windows_.begin(), windows_.end(), window) != windows_.end();
}

ILogWindow* TLogWindowManager::Open(const std::string& title, std::function<void(ILogWindow&)> onAbort, void*) {
  ILogWindow* window = factory_.Create(title);
  if (onAbort) window->SetOnAbort([window, onAbort = std::move(onAbort)] { onAbort(*window); });
  window->ShowWindow();
  windows_.push_back(window);
  if (OnOpen) OnOpen(*window);
  return window;
}

void TLogWindowManager::AddLine(ILogWindow* window, std::string_view text) {
  if (IsOpen(window)) window->AddLine(text);
}

void TLogWindowManager::Close(ILogWindow* window) {
  if (!IsOpen(window)) return;
  // Removed before the hooks run, so a window freed by CloseByManager is not left in the list.
  windows_.erase(std::find(windows_.begin(), windows_.end(), window));
  if (OnClose) OnClose(*window);
  window->CloseByManager();
}
