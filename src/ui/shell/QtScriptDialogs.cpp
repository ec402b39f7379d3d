/*
 * Turns a script's dialog request into a modal Qt message box and the pressed button back into a
 * letter, and points the script core's dialog and beep hooks at these Qt versions or clears them
 * again. The kButtons table is the one mapping between letters and Qt standard buttons, used both
 * to add buttons and to translate the answer.
 */
#include "ui/shell/QtScriptDialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "script/SLDialogs.h"
#include "ui/QtText.h"

namespace {

struct ButtonKind {
  char letter;
  QMessageBox::StandardButton button;
};
// Table order decides which letter counts as "last": for buttons "NY" the loop still meets Y
// before N, so last becomes 'N'.
constexpr ButtonKind kButtons[] = {
    {'O', QMessageBox::Ok},    {'Y', QMessageBox::Yes},   {'N', QMessageBox::No},       {'C', QMessageBox::Cancel},
    {'A', QMessageBox::Abort}, {'R', QMessageBox::Retry}, {'I', QMessageBox::Ignore},
};

QMessageBox::Icon IconOf(char type) {
  switch (type) {
    case 'C':
      return QMessageBox::Question;
    case 'E':
      return QMessageBox::Critical;
    case 'W':
      return QMessageBox::Warning;
    default:
      return QMessageBox::Information;
  }
}

}  // namespace

char ShowQtScriptDialog(std::string_view text, char type, std::string_view buttons) {
  QMessageBox box(IconOf(type), QStringLiteral("Dravoneth"), ToQt(text));
  char last = 'O';
  for (const ButtonKind& kind : kButtons) {
    if (buttons.find(kind.letter) == std::string_view::npos) continue;
    box.addButton(kind.button);
    last = kind.letter;
  }
  // An empty buttons string gets a lone Ok, and last stays 'O', the letter Ok maps back to.
  if (buttons.empty()) box.addButton(QMessageBox::Ok);
  box.exec();
  const QMessageBox::StandardButton pressed = box.standardButton(box.clickedButton());
  for (const ButtonKind& kind : kButtons)
    if (kind.button == pressed) return kind.letter;
  // Reached only when the pressed button matches no table entry: 'C' if the script offered Cancel,
  // otherwise the last letter added.
  return buttons.find('C') != std::string_view::npos ? 'C' : last;
}

void InstallQtScriptDialogs() {
  sldialogs::SetMessageDialog(&ShowQtScriptDialog);
  sldialogs::SetBeep([] { QApplication::beep(); });
}

void RemoveQtScriptDialogs() {
  sldialogs::SetMessageDialog(nullptr);
  sldialogs::SetBeep(nullptr);
}
