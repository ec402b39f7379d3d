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

// The debug log without a debug window: each line that passes the filter on
// stderr, one write per line.
class TStderrDebugSink final : public IDebugSink {
 public:
  void AppendLine(std::string_view line) override;
  void Clear() override {}
};

// One line per message: CR, LF and CR LF each become one blank.
std::string OneLine(std::string_view text);
