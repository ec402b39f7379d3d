#pragma once
// The user-interface ports of -NoForm: message boxes become one stderr line
// each and return as if confirmed; there are no windows.
#include "app/ports/UiPorts.h"

class THeadlessNotifier final : public IUserNotifier {
 public:
  void Message(std::string_view text, MsgKind kind) override;
  void Beep() override {}
};

class THeadlessShell final : public IAppShell {
 public:
  bool OpenModuleTreeWindow(const std::string&, const std::string&) override { return false; }
  void ShowDebugWindow() override {}
  void ShowServerForm(const std::string&) override {}
};

// One line per message: CR, LF and CR LF each become one blank.
std::string OneLine(std::string_view text);
