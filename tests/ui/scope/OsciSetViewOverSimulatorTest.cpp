// The oscilloscope settings dialog over the simulated drive's variables:
// a channel chosen by section and variable, a refused recording time and
// its message, a text left for Cancel, and the way the graph window opens
// the dialog (OK hands the edits back, Cancel nothing). The test writes
// screenshots of the General and the Display page (build/OsciSettings.png,
// build/OsciSettingsDisplay.png).
#include <gtest/gtest.h>

#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "script/ArchiveStorage.h"
#include "tests/scope/ScopeSimKit.h"
#include "tests/ui/QtApp.h"
#include "ui/QtText.h"
#include "ui/scope/OsciSetView.h"
#include "units/UnitManager.h"

namespace {

using Model = TOsciSetViewModel;

// Fixture for the settings dialog over the simulated drive. Before each test, SetUp registers the
// archive storage plugin, loads the base units, logs in and settles. The unit manager is built
// after the base SetUp because it needs the storage that the base has prepared.
class OsciSettingsWindow : public scopetest::ScopeDrive {
 protected:
  void SetUp() override {
    ScopeDrive::SetUp();
    TestApp();
    storage->RegisterPlugin(std::make_unique<TArchiveStoragePlugin>(*storage), true);
    // Each message the unit manager reports is collected in shown, and a failed log-in below
    // prints the first of them.
    units = std::make_unique<TUnitManager>(*storage, [this](const std::string& text) { shown.push_back(text); });
    units->LoadBaseUnits("archive://Archives\\UnitService\\Units.stx");
    // Both tests pass the Time base unit to the model, so the loaded units must contain it.
    ASSERT_NE(Time(), nullptr);
    ASSERT_EQ(LogIn(), dsStarted) << (shown.empty() ? "" : shown.front());
    ASSERT_TRUE(Settle());
  }
  const TBaseUnit* Time() const { return units->FindBaseUnit("Time"); }
  // Returns the texts of the dialog's message boxes that are visible. Every box found is closed,
  // visible or not, so an empty result means no message came up.
  static std::vector<std::string> Messages(QWidget& dialog) {
    std::vector<std::string> texts;
    for (QMessageBox* box : dialog.findChildren<QMessageBox*>()) {
      if (box->isVisible()) texts.push_back(FromQt(box->text()));
      box->close();
    }
    return texts;
  }
  // setCurrentIndex alone does not emit activated, which Qt sends only for a user's pick. The
  // signal is emitted here so the dialog reacts as it would to a real choice. A missing text ends
  // only this helper, not the test.
  static void Choose(QComboBox& box, const std::string& text) {
    const int index = box.findText(ToQt(text));
    ASSERT_GE(index, 0) << text;
    box.setCurrentIndex(index);
    emit box.activated(index);
  }
  // selectAll makes the typed keys replace what the field held, not add to it.
  static void Type(QLineEdit& edit, const char* text) {
    edit.setFocus();
    edit.selectAll();
    QTest::keyClicks(&edit, text);
  }

  std::unique_ptr<TUnitManager> units;
};

TEST_F(OsciSettingsWindow, ChoosesAChannelRefusesABadTimeAndLeavesATextForCancelUnchecked) {
  // A RecTime of 0.099 is shown below as 99 in ms.
  TOsciClient& client = AddRecording("Ticks", "/NrOfSamples 100 /RecTime 0.099", {});
  const std::string section = SectionOf("ActSpeed");
  // The model edits its own copies. client.User keeps its values until something accepts the
  // edits, as the checks after Cancel show.
  Model model(client.User, client.Display, kRecordingPages, VariableSections(&Vars()), Time());
  TOsciSetView dialog(model);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  EXPECT_EQ(dialog.windowTitle(), "Oscilloscope Settings");
  ASSERT_EQ(dialog.Tabs().count(), 3);
  EXPECT_EQ(dialog.Tabs().tabText(2), "Advanced");
  EXPECT_EQ(dialog.Edit(Model::ekRecTime).text(), "99");
  EXPECT_EQ(dialog.UnitBox(Model::ukRecTime).currentText(), "ms");

  // The drive's four channels: the first records the speed signal.
  EXPECT_TRUE(dialog.ChannelBox(3).isEnabled());
  dialog.ChannelBox(0).click();
  // With false the pair addresses channel 1's section and variable boxes. With true, in the next
  // test, it addresses trigger A's boxes.
  const Model::TSource channel1{false, 0};
  Choose(dialog.SectionBox(channel1), section);
  Choose(dialog.VariableBox(channel1), "ActSpeed");
  const TVarItem* speed = Vars().FindDir(section)->FindVar("ActSpeed");
  EXPECT_EQ(model.General().Channels[0].VarRamAddr, speed->Address());
  EXPECT_EQ(model.General().Channels[0].VarType, 1);
  EXPECT_EQ(dialog.VariableBox(channel1).currentText(), "ActSpeed");

  // A recording time below 99 sample periods of 1 µs comes back with its minimum.
  Type(dialog.Edit(Model::ekRecTime), "0.01");
  // Return commits the field. The value is refused with a message and the field is set back to the
  // minimum.
  QTest::keyClick(&dialog.Edit(Model::ekRecTime), Qt::Key_Return);
  EXPECT_EQ(Messages(dialog), std::vector<std::string>{"Recording time must be greater than 0.099 ms"});
  EXPECT_EQ(dialog.Edit(Model::ekRecTime).text(), "0.099");
  EXPECT_TRUE(dialog.isVisible()) << "Enter does not close the dialog";

  // Checking Delay enables its field.
  dialog.Tabs().setCurrentIndex(2);
  EXPECT_FALSE(dialog.Edit(Model::ekDelValue).isEnabled());
  // If no check box is labelled Delay, the first one found is clicked.
  QCheckBox* delay = dialog.findChild<QCheckBox*>();
  for (QCheckBox* box : dialog.findChildren<QCheckBox*>())
    if (box->text() == "Delay") delay = box;
  delay->click();
  EXPECT_TRUE(dialog.Edit(Model::ekDelValue).isEnabled());

  // Text left for Cancel is not looked at, and the setting keeps its own.
  Type(dialog.Edit(Model::ekNrOfSamples), "1");
  QTest::mouseClick(&dialog.CancelButton(), Qt::LeftButton);
  EXPECT_TRUE(Messages(dialog).empty());
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_EQ(model.General().NrOfSamples, 100);
  // Channel 1 was switched on at the top of the test, but only in the model, and Cancel does not
  // pass that change on to client.User.
  EXPECT_FALSE(client.User.Channels[0].ChannelOn);
  EXPECT_FALSE(model.Accepted());
}

TEST_F(OsciSettingsWindow, TheGraphWindowsEditorHandsBackOnOkOnlyAndPicturesThePages) {
  TOsciClient& client = AddRecording("Ticks", "/NrOfSamples 100 /RecTime 0.099", {"ActTick"});
  // The editor opens the dialog modally on the given settings and returns true only when OK closes
  // it. The variable sections come from a callback.
  TOsciSettingsEditor edit = OsciSettingsEditor(
      nullptr, [this] { return VariableSections(&Vars()); }, Time());
  // What the dialog does once it is up, run from inside its own loop.
  const auto whenOpen = [](std::function<void(TOsciSetView&)> act) {
    // edit() blocks in the dialog's own event loop, so each action is queued beforehand and runs
    // once that loop starts. It finds the dialog as the active modal widget. A failed assertion
    // leaves only this lambda.
    QTimer::singleShot(0, [act] {
      auto* dialog = dynamic_cast<TOsciSetView*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      act(*dialog);
    });
  };

  // These are copies, so client.User and client.Display stay as they were. edit() writes into the
  // copies only on OK.
  TGeneralSettings general = client.User;
  TDisplaySettings display = client.Display;
  std::vector<std::string> refused;
  whenOpen([&](TOsciSetView& dialog) {
    Choose(dialog.ConditionBox(), "A");
    dialog.Tabs().setCurrentIndex(2);
    Type(dialog.Edit(Model::ekNrOfSamples), "1000");  // still in the field when OK comes
    // OK is refused because trigger A has no variable: the dialog stays open with the message. The
    // reject below ends its loop, so edit() returns false and general is unchanged.
    dialog.OkButton().click();
    refused = Messages(dialog);
    EXPECT_TRUE(dialog.isVisible());
    dialog.reject();
  });
  EXPECT_FALSE(edit(general, display, kRecordingPages));
  EXPECT_EQ(refused, std::vector<std::string>{"Trigger A has no variable."});
  EXPECT_EQ(general.TrigCond, tcNone);
  EXPECT_EQ(general.NrOfSamples, 100);

  whenOpen([&](TOsciSetView& dialog) {
    Choose(dialog.ConditionBox(), "A");
    Choose(dialog.SectionBox({true, 0}), SectionOf("ActSpeed"));
    Choose(dialog.VariableBox({true, 0}), "ActSpeed");
    Choose(dialog.EventBox(0), "Greater than");
    Type(dialog.Edit(Model::ekLevel, 0), "1.5");
    dialog.Tabs().setCurrentIndex(2);
    Type(dialog.Edit(Model::ekNrOfSamples), "1000");
    dialog.Tabs().setCurrentIndex(0);
    dialog.grab().save(DV_SCREENSHOT_DIR "/OsciSettings.png");
    dialog.OkButton().click();
    // Refused: it stays up with the message.
    const std::vector<std::string> texts = Messages(dialog);
    // If the dialog is still up after OK, the test fails with the first message and rejects the
    // dialog, so edit() returns instead of blocking.
    if (dialog.isVisible()) {
      ADD_FAILURE() << (texts.empty() ? "no message" : texts.front());
      dialog.reject();
    }
  });
  ASSERT_TRUE(edit(general, display, kRecordingPages));
  EXPECT_EQ(general.TrigCond, tcTrigA);
  EXPECT_TRUE(general.Triggers[0].TriggerOn);
  EXPECT_EQ(general.Triggers[0].VarName, "ActSpeed");
  EXPECT_EQ(general.Triggers[0].TrigEvent, 0x08);
  EXPECT_EQ(general.Triggers[0].Level, 1.5);
  // The event check passes 0x08 as shown, without naming what that value stands for.
  EXPECT_EQ(general.NrOfSamples, 1000) << "a field still being typed in counts for OK";

  // The shipped axes, for the picture.
  TSLRef<TSLObject> shipped(TSLObjectText().TextToObject(
      "[D /AxisXInfo [D /Visible #1 /Color 0 /DivWidth 0.01 /DispUnit 'ms' ] /DisplayInfoArr [A "
      "[D /Visible #1 /Color 255 ] [D /Visible #1 /Color 32768 ] [D /Visible #1 /Color 16711680 ] "
      "[D /Visible #1 /Color 8421376 ] ] ]"));
  // A DivWidth of 0.01 on the X axis with unit ms is shown as "10" in the display page checked
  // below.
  display.Load(*dynamic_cast<TSLDictionary*>(shipped.get()));
  const TDisplaySettings before = display;
  whenOpen([](TOsciSetView& dialog) {
    EXPECT_EQ(dialog.Tabs().count(), 1);
    EXPECT_EQ(dialog.Edit(Model::ekAxisDivWidth, 0).text(), "10");
    Type(dialog.Edit(Model::ekAxisDivWidth, 1), "2.5");
    dialog.grab().save(DV_SCREENSHOT_DIR "/OsciSettingsDisplay.png");
    QTest::mouseClick(&dialog.CancelButton(), Qt::LeftButton);
  });
  // With kDisplayPages only the display page is shown. Cancel discards the 2.5 typed into the
  // field, so display keeps its earlier width.
  EXPECT_FALSE(edit(general, display, kDisplayPages));
  EXPECT_EQ(display.Channels[0].DivWidth, before.Channels[0].DivWidth);
}

}  // namespace
