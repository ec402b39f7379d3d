#pragma once
// How the script core asks the user: msgdlg and beep go through these hooks,
// which the application points at its windows. Without them (tools, tests,
// -NoForm) the question is written to stderr as one line and answered with
// the confirming button: the first present of OK, Yes, Retry, Ignore, Abort,
// Cancel, No.
#include <functional>
#include <string>
#include <string_view>

namespace sldialogs {

// type: 'C' confirmation, 'E' error, 'I' information, 'W' warning; buttons:
// upper-case letters of "ACINORY". Answers the letter of the button pressed.
using MessageDialog = std::function<char(std::string_view text, char type, std::string_view buttons)>;
void SetMessageDialog(MessageDialog dialog);
char ShowMessageDialog(std::string_view text, char type, std::string_view buttons);

void SetBeep(std::function<void()> beep);
void Beep();

}  // namespace sldialogs
