// The login dialog driven as the engineer would: lists filled from the
// configuration, the port list following the profile, OK refused while a
// required list has no selection, Cancel changing nothing.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTimer>

#include "script/ObjectText.h"
#include "script/SLDictionary.h"
#include "tests/ui/QtApp.h"
#include "ui/tree/DeviceLoginDialog.h"

namespace {

// Fills one model from a configuration with two profiles and two ports. Serial's Select names
// 'Port'; Offline's Select is empty; there are no device types. One dialog is reused across
// Execute calls within a test.
class LoginDialogTest : public ::testing::Test {
 protected:
  LoginDialogTest() {
    TSLRef<TSLObject> login(TSLObjectText().TextToObject(
        "[D /Profiles [D /P1 [D /Name 'Serial' /Caption 'Drive on serial line' /Select 'Port' /Dravoneth 'Std' ] "
        "                /P2 [D /Name 'Offline' /Caption 'Offline project' /Select '' /Dravoneth 'Std' ] ] "
        "   /DevicePort [D /A01 [D /Name 'COM1' /Caption 'COM1' ] /A02 [D /Name 'COM2' /Caption 'COM2' ] ] "
        "   /DeviceType [D ] ]"));
    model.Fill(*dynamic_cast<TSLDictionary*>(login.get()));
  }
  // Runs `whileOpen` once the dialog is showing, then Execute's result.
  bool ExecuteWith(TLoginChoice& choice, std::function<void()> whileOpen) {
    // A zero delay parented to the dialog runs whileOpen inside Execute's modal loop, once the
    // dialog is up.
    QTimer::singleShot(0, &dialog, std::move(whileOpen));
    return dialog.Execute(choice);
  }
  // Members initialise in declaration order, so this line must stay above model and dialog.
  QApplication& app = TestApp();  // before any widget
  TDeviceLoginModel model;
  TDeviceLoginDialog dialog{model};
};

TEST_F(LoginDialogTest, ShowsTheChoicesAndReturnsTheSelectedPort) {
  TLoginChoice choice;
  choice.displayName = "BOX1";
  bool portEnabled = false;
  const bool ok = ExecuteWith(choice, [&] {
    EXPECT_EQ(dialog.windowTitle(), "Device Login");
    EXPECT_EQ(dialog.EdDeviceName().text(), "BOX1");
    EXPECT_EQ(dialog.CbProfile().count(), 2);
    EXPECT_EQ(dialog.CbProfile().currentText(), "Drive on serial line");
    portEnabled = dialog.CbDevPort().isEnabled();
    // Index 1 of the port list is COM2, which comes back as portName.
    dialog.CbDevPort().setCurrentIndex(1);
    dialog.EdDeviceName().setText("Axis X");
    dialog.accept();
  });
  ASSERT_TRUE(ok);
  EXPECT_TRUE(portEnabled);
  EXPECT_EQ(choice.portName, "COM2");
  EXPECT_EQ(choice.profileName, "Serial");
  EXPECT_EQ(choice.displayName, "Axis X");
}

TEST_F(LoginDialogTest, OfflineProfileDisablesThePortAndCancelChangesNothing) {
  TLoginChoice choice;
  choice.displayName = "BOX1";
  ASSERT_TRUE(ExecuteWith(choice, [&] {
    // Index 1 is the Offline profile, whose empty Select disables the port list and leaves
    // portName empty.
    dialog.CbProfile().setCurrentIndex(1);
    EXPECT_FALSE(dialog.CbDevPort().isEnabled());
    dialog.accept();
  }));
  EXPECT_EQ(choice.portName, "");

  TLoginChoice next;
  next.displayName = "BOX2";
  next.profileName = "before";
  EXPECT_FALSE(ExecuteWith(next, [&] {
    // The second Execute uses the same dialog, so the Offline profile chosen before is still
    // current.
    EXPECT_EQ(dialog.CbProfile().currentIndex(), 1) << "the last selection is kept";
    dialog.reject();
  }));
  EXPECT_EQ(next.profileName, "before");
}

TEST_F(LoginDialogTest, OkWithoutARequiredPortKeepsTheDialogOpen) {
  TLoginChoice choice;
  bool stillOpen = false;
  EXPECT_FALSE(ExecuteWith(choice, [&] {
    // With no port selected, accept is refused while the Serial profile needs a port, so the
    // dialog stays visible. reject then ends Execute with false.
    dialog.CbDevPort().setCurrentIndex(-1);
    dialog.accept();
    stillOpen = dialog.isVisible();
    dialog.reject();
  }));
  EXPECT_TRUE(stillOpen);
}

}  // namespace
