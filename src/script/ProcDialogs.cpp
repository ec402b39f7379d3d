// Built-in procedures that reach the user: msgdlg and beep.
#include "script/SLBuiltins.h"
#include "script/SLDialogs.h"
#include "script/ScriptErrors.h"

using namespace slops;

namespace {

void Beep(TSLContextImplementation&, const TSLBuiltinProcedure&) { sldialogs::Beep(); }

void MsgDlg(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  // The text is deepest, then the type letter, then the button letters on top.
  const std::string text = Str(c, s, 2);
  const std::string typeText = AsciiUpper(Str(c, s, 1));
  const std::string buttonText = AsciiUpper(Str(c, s, 0));
  // An empty type string becomes '\0', which the check below rejects.
  const char type = typeText.empty() ? '\0' : typeText[0];
  if (type != 'C' && type != 'E' && type != 'I' && type != 'W') throw ESLScriptError("illegal dialog type char");
  std::string buttons;
  for (char button : buttonText) {
    if (std::string_view("ACINORY").find(button) == std::string_view::npos) throw ESLScriptError("illegal button char");
    // A repeated button is kept once, in the order it first appears: "yny" gives "YN".
    if (buttons.find(button) == std::string::npos) buttons += button;
  }
  const char result = sldialogs::ShowMessageDialog(text, type, buttons);
  if (std::string_view("OCARIYN").find(result) == std::string_view::npos || result == '\0')
    throw ESLScriptError("illegal msgdlg result");
  // The three operands become a one-letter string naming the result.
  Replace(c, 3, new TSLString(false, std::string(1, result)));
}

}  // namespace

void slbuiltins::RegisterDialogs(TSLDictionary& system) {
  Define(system, "beep", Beep);
  Define(system, "msgdlg", MsgDlg);
}
