// A script's message box: the buttons it asks for, and the letter of the one
// pressed.
#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "script/SLDialogs.h"
#include "tests/ui/QtApp.h"
#include "ui/shell/QtScriptDialogs.h"

namespace {

// Presses the button of the open box that has `text`, once it shows.
void PressLater(const QString& text, QStringList& seen) {
  QTimer::singleShot(0, [text, &seen] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    for (QAbstractButton* button : box->buttons()) {
      seen << button->text().remove('&');
      if (button->text().remove('&') == text) button->click();
    }
  });
}

TEST(QtScriptDialogs, AsksWithTheScriptsButtonsAndAnswersThePressedOne) {
  TestApp();
  InstallQtScriptDialogs();
  QStringList seen;
  PressLater("No", seen);
  EXPECT_EQ(sldialogs::ShowMessageDialog("Erase the flash?", 'C', "YN"), 'N');
  seen.sort();
  EXPECT_EQ(seen, (QStringList{"No", "Yes"}));
  seen.clear();
  PressLater("Retry", seen);
  EXPECT_EQ(sldialogs::ShowMessageDialog("Drive not ready", 'E', "RA"), 'R');
  RemoveQtScriptDialogs();
}

}  // namespace
