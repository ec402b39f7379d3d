/*
 * Keeps the dialog and beep hooks in function-local statics and calls them when set; without a
 * dialog hook the text goes to stderr as one line and the first offered button of a fixed order
 * answers, else 'O'.
 */
#include "script/SLDialogs.h"

#include "platform/Stderr.h"

namespace sldialogs {

namespace {
MessageDialog& DialogHook() {
  static MessageDialog hook;
  return hook;
}
std::function<void()>& BeepHook() {
  static std::function<void()> hook;
  return hook;
}
}  // namespace

void SetMessageDialog(MessageDialog dialog) { DialogHook() = std::move(dialog); }

char ShowMessageDialog(std::string_view text, char type, std::string_view buttons) {
  if (DialogHook()) return DialogHook()(text, type, buttons);
  std::string line(text);
  for (size_t i = 0; i < line.size(); ++i) {
    // A "\r\n" pair first loses its '\n', then the '\r' becomes one space.
    if (line[i] == '\r' && i + 1 < line.size() && line[i + 1] == '\n') line.erase(i + 1, 1);
    if (line[i] == '\r' || line[i] == '\n') line[i] = ' ';
  }
  platform::WriteStderrLine(line);
  for (char preferred : std::string_view("OYRIACN"))
    if (buttons.find(preferred) != std::string_view::npos) return preferred;
  return 'O';
}

void SetBeep(std::function<void()> beep) { BeepHook() = std::move(beep); }

void Beep() {
  if (BeepHook()) BeepHook()();
}

}  // namespace sldialogs
