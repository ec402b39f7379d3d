#pragma once
// Scripts' message dialogs ("msgdlg") and beeps as Qt message boxes in the
// windowed program.
#include <string_view>

// Points the script core's dialog and beep hooks at Qt; undone by
// RemoveQtScriptDialogs before the application goes.
void InstallQtScriptDialogs();
void RemoveQtScriptDialogs();

// The box a script asks for: type 'C', 'E', 'I' or 'W', buttons letters of
// "ACINORY"; answers the letter of the button pressed ('C' or the last
// button when the box is closed otherwise).
char ShowQtScriptDialog(std::string_view text, char type, std::string_view buttons);
