// The graph window's logic against the simulated drive: the one button
// through a single shot and a continuous recording, the checks before a
// start, and a recording exported, imported and printed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "app/print/PrintDocument.h"
#include "scope/OsciGraphViewModel.h"
#include "scope/OsciPrintout.h"
#include "script/ObjectText.h"
#include "tests/devices/modules/ModuleTestKit.h"
#include "tests/scope/ScopeSimKit.h"

namespace {

using TAnswer = TOsciGraphViewModel::TAnswer;

class GraphWindow : public scopetest::ScopeDrive {
 protected:
  void SetUp() override {
    ScopeDrive::SetUp();
    ASSERT_EQ(LogIn(), dsStarted);
    ASSERT_TRUE(Settle());
  }
  // The model is released before the base class's teardown runs, so it is gone before that
  // teardown starts.
  void TearDown() override {
    model.reset();
    ScopeDrive::TearDown();
  }
  // The window's model on the setting, its callbacks recorded.
  TOsciGraphViewModel& Open(TOsciClient& client) {
    // Opening a second model replaces the first. The callbacks capture the fixture, so redraws,
    // states and errors keep adding up across every model a test opens.
    model = std::make_unique<TOsciGraphViewModel>(Osci(), client);
    model->OnChanged = [this] { ++redraws; };
    // Only a change is recorded. For example, two notifications in a row while the window shows
    // "Start Ready" leave a single "Start Ready" entry, so the later checks can look at
    // states.front() and states.back().
    model->OnStateChanged = [this] {
      if (states.empty() || states.back() != model->RunHint() + " " + model->StatusText())
        states.push_back(model->RunHint() + " " + model->StatusText());
    };
    model->OnError = [this](const std::string& text) { errors.push_back(text); };
    return *model;
  }
  // Idle is true as soon as the client stops being busy, and false if it is still busy after the
  // timeout (10 s by default).
  bool Idle(TOsciClient& client, int timeoutMs = 10000) {
    return PumpUntil([&] { return !client.Busy(); }, timeoutMs);
  }

  std::unique_ptr<TOsciGraphViewModel> model;
  int redraws = 0;
  std::vector<std::string> states;  // "<hint> <status>" as it changed
  std::vector<std::string> errors;
};

TEST_F(GraphWindow, TheButtonStartsAndAbortsASingleShotAndStopsAContinuousRecording) {
  TOsciClient& once = AddRecording("Once", "/NrOfSamples 20 /RecTime 0.019", {"ActTick"});
  TOsciGraphViewModel& view = Open(once);
  // Before any data has been uploaded, Run is enabled but FitView and Export are not.
  EXPECT_TRUE(view.Enabled(TOsciGraphAction::Run));
  EXPECT_EQ(view.RunHint(), "Start");
  EXPECT_EQ(view.StatusText(), "Ready");
  EXPECT_FALSE(view.Enabled(TOsciGraphAction::FitView));
  EXPECT_FALSE(view.Enabled(TOsciGraphAction::Export));

  states.clear();
  // The states were cleared first, so states.front() is the first state after this press.
  view.Execute(TOsciGraphAction::Run);
  EXPECT_EQ(view.RunHint(), "Abort") << "a single shot is aborted, not stopped";
  EXPECT_EQ(view.StatusText(), "Waiting for oscilloscope service");
  EXPECT_FALSE(view.Enabled(TOsciGraphAction::Import));
  // The wait needs both conditions: data has arrived and the client has finished its run.
  ASSERT_TRUE(PumpUntil([&] { return once.HasData && !once.Busy(); }, 10000));
  EXPECT_TRUE(errors.empty()) << errors.front();
  EXPECT_EQ(states.front(), "Abort Waiting for oscilloscope service");
  EXPECT_NE(std::find(states.begin(), states.end(), "Abort Read data channel 1"), states.end());
  EXPECT_EQ(states.back(), "Start Ready");
  EXPECT_GT(redraws, 0) << "the uploaded data is drawn";
  EXPECT_TRUE(view.Enabled(TOsciGraphAction::FitView));
  view.Execute(TOsciGraphAction::FitView);
  // FitView puts the first sample at the left edge and gives each of the ten divisions a tenth of
  // the recording time, here 0.019 s / 10 = 1.9 ms.
  EXPECT_DOUBLE_EQ(once.Display.AxisX.Offset, once.FirstSampleTime);
  EXPECT_DOUBLE_EQ(once.Display.AxisX.DivWidth, once.Effective.RecTime / 10);

  // Aborted while it waits for a trigger that never comes.
  ASSERT_EQ(sim.Control("scope-next never=1"), "OK");
  // The simulator's next recording never triggers, so this run stays armed until it is aborted.
  view.Execute(TOsciGraphAction::Run);
  ASSERT_TRUE(PumpUntil(
      [&] { return Osci().Protocol() == TOsciService::psIdle && once.RunState() == TOsciClient::rsRunning; }, 5000));
  EXPECT_EQ(view.RunHint(), "Abort");
  // A second press while the single shot is armed aborts it.
  view.Execute(TOsciGraphAction::Run);
  ASSERT_TRUE(Idle(once));
  EXPECT_EQ(view.RunHint(), "Start");
  EXPECT_EQ(view.StatusText(), "Ready");

  // The drive takes control away: the button follows its status word.
  states.clear();
  // rfind with position 0 only matches at the start, so this checks that the reply begins with
  // "OK".
  ASSERT_EQ(sim.Control("status cancontrol=0").rfind("OK", 0), 0u);
  // The wait needs both conditions: the button is disabled, and a state callback has fired so the
  // window would repaint.
  EXPECT_TRUE(PumpUntil([&] { return !view.Enabled(TOsciGraphAction::Run) && !states.empty(); }, 3000))
      << "the window is told to repaint its button";
  ASSERT_EQ(sim.Control("status cancontrol=auto").rfind("OK", 0), 0u);
  ASSERT_TRUE(PumpUntil([&] { return view.Enabled(TOsciGraphAction::Run); }, 3000));

  TOsciClient& loop =
      AddRecording("Loop", "/NrOfSamples 10 /RecTime 0.009 /AcqMode 'Continuous' /ShowResult #1", {"ActTick"});
  TOsciGraphViewModel& looping = Open(loop);
  // In continuous mode the hint becomes "Stop" once the recording runs, instead of "Abort".
  looping.Execute(TOsciGraphAction::Run);
  ASSERT_TRUE(PumpUntil([&] { return loop.RunState() == TOsciClient::rsRunning; }, 5000));
  EXPECT_EQ(looping.RunHint(), "Stop");
  // Stopping lets the running recording finish, so the hint shows "Abort" until it ends and data
  // is still uploaded.
  looping.Execute(TOsciGraphAction::Run);
  EXPECT_EQ(looping.RunHint(), "Abort") << "stopping: the last recording runs";
  ASSERT_TRUE(Idle(loop));
  EXPECT_EQ(looping.RunHint(), "Start");
  EXPECT_TRUE(loop.HasData);
}

TEST_F(GraphWindow, WithEveryChannelOffNothingIsSent) {
  TOsciClient& none = AddRecording("None", "/NrOfSamples 10 /RecTime 0.009", {});
  TOsciGraphViewModel& view = Open(none);
  // The recorder's frame count is taken before the press; the same count afterwards shows that no
  // frame was sent.
  const size_t before = RecorderFrames().size();
  view.Execute(TOsciGraphAction::Run);
  // Pumping for 300 ms gives any command that was started the time to reach the recorder.
  Pump(300);
  EXPECT_EQ(errors, (std::vector<std::string>{"No channel selected!"}));
  EXPECT_EQ(RecorderFrames().size(), before);
  EXPECT_FALSE(none.Busy());
  EXPECT_EQ(view.RunHint(), "Start");
}

TEST_F(GraphWindow, MovedVariablesAreAskedAboutOnceUntilIgnored) {
  TDirItem& mine = UserSection("Mine");
  // The variable's address text "0100" is read as 0x100, as the check on VarRamAddr below shows.
  ASSERT_TRUE(Turn([&] { vartest::NewVar(mine, "Probe", "UInt16", "0100"); }));
  TOsciClient& client = AddRecording("Probe", "/NrOfSamples 10 /RecTime 0.009", {"Probe"});
  TOsciGraphViewModel& view = Open(client);
  int asked = 0;
  TAnswer answer = TAnswer::Yes;
  // The callback reads answer each time it is called, so the test can change the reply between
  // runs.
  view.AskVariablesChanged = [&](const std::string& text) {
    EXPECT_EQ(text, "Variables in the oscilloscope settings are changed.\r\nDo you want to change settings?");
    ++asked;
    return answer;
  };
  std::vector<uint8_t> pages;
  bool accept = false;
  // The dialog callback sets channel 0 to the new address 0x102. Its return value decides whether
  // the edited settings are taken.
  view.EditSettings = [&](TGeneralSettings& general, TDisplaySettings&, uint8_t shown) {
    pages.push_back(shown);
    // What the dialog does when the variable is chosen again.
    general.Channels[0].VarRamAddr = 0x102;
    return accept;
  };
  // recorded returns false when Run did not leave the client busy, so the recording never started.
  // Otherwise it waits for the client to go idle and reports whether new frames reached the
  // recorder.
  const auto recorded = [&] {
    const size_t before = RecorderFrames().size();
    view.Execute(TOsciGraphAction::Run);
    if (!client.Busy()) return false;
    EXPECT_TRUE(Idle(client));
    return RecorderFrames().size() > before;
  };
  const auto move = [&](const std::string& address) {
    ASSERT_TRUE(Turn([&] { mine.FindVar("Probe")->SetAddressText(address); }));
  };

  ASSERT_TRUE(recorded()) << "nothing moved: no question";
  EXPECT_EQ(asked, 0);

  move("0102");
  // Moving the variable marks the settings as needing a check before the next start.
  EXPECT_TRUE(view.CheckNeeded());
  // The question was answered Yes, the dialog was cancelled, and nothing started. Channel 0 keeps
  // its old address 0x100.
  EXPECT_FALSE(recorded()) << "the dialog was cancelled";
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(pages, (std::vector<uint8_t>{kRecordingPages}));
  EXPECT_EQ(client.User.Channels[0].VarRamAddr, 0x100u);

  accept = true;
  ASSERT_TRUE(recorded()) << "asked again, and the settings taken";
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(client.User.Channels[0].VarRamAddr, 0x102u);
  const std::vector<std::string> frames = RecorderFrames();
  // This channel frame in the sent list shows that the accepted address reached the drive.
  EXPECT_NE(std::find(frames.begin(), frames.end(), "85 41 00 02 01 00 00"), frames.end());
  ASSERT_TRUE(recorded());
  // After the accepted change nothing differs any more, so the next start asks nothing.
  EXPECT_EQ(asked, 2) << "checked once after a change";

  move("0104");
  answer = TAnswer::Ignore;
  // Answering Ignore lets the recording start with its old settings.
  ASSERT_TRUE(recorded());
  EXPECT_EQ(asked, 3);
  move("0100");
  ASSERT_TRUE(recorded());
  // After Ignore, a later move is not asked about at all.
  EXPECT_EQ(asked, 3) << "ignored for good";
  EXPECT_TRUE(view.IgnoreChanges());
}

TEST_F(GraphWindow, ARecordingIsExportedImportedAndPrinted) {
  TOsciClient& client = AddRecording("Saved", "/NrOfSamples 20 /RecTime 0.019", {"ActTick", "ActSpeed"});
  TOsciClient& other = AddRecording("Other", "/NrOfSamples 5 /RecTime 0.004", {"ActTick"});
  ASSERT_TRUE(Record(client, TOsciClient::reUploaded));
  modtest::ProgramDir out;
  std::string chosen;
  std::vector<std::string> asked;
  // answerFile installs a file dialog that logs "filter ext save" or "filter ext open" and returns
  // out.path plus chosen. chosen is read at call time, so setting it before each Execute picks the
  // file.
  const auto answerFile = [&](TOsciGraphViewModel& view) {
    view.AskFile = [&](const std::string& filter, const std::string& ext, bool save) {
      asked.push_back(filter + " " + ext + (save ? " save" : " open"));
      return std::optional<std::string>(out.path + "/" + chosen);
    };
  };

  TOsciGraphViewModel& view = Open(client);
  answerFile(view);
  chosen = "run.tvo";
  // The same Export action writes run.tvo and then run.csv; the file name chosen decides the
  // format.
  view.Execute(TOsciGraphAction::Export);
  chosen = "run.csv";
  view.Execute(TOsciGraphAction::Export);
  // The save dialog offers both formats, with .tvo as the default extension.
  EXPECT_EQ(asked.front(), "Osci data files(*.tvo)|*.tvo|Osci data files(*.csv)|*.csv .tvo save");
  EXPECT_TRUE(errors.empty()) << errors.front();
  EXPECT_EQ(out.Read("run.csv"), client.Csv());
  // After the .tvo export, no temporary file is left next to it.
  EXPECT_FALSE(std::filesystem::exists(out.path + "/run.tvo.tmp~"));

  // Printed: the title, the plot's place and the summary.
  TPrintDocument printed;
  // Target copies whatever is printed into printed, so the test can lay the document out itself.
  struct Target : IPrintTarget {
    explicit Target(TPrintDocument& into) : into(into) {}
    void Print(const TPrintDocument& document) override { into = document; }
    TPrintDocument& into;
  };
  view.ChoosePrinter = [&] { return std::make_unique<Target>(printed); };
  // AddPlot adds a "[plot]" paragraph, which marks where the plot sits between the title and the
  // summary in the plain text.
  view.AddPlot = [](TPrintDocument& document) { document.AddParagraph("[plot]"); };
  view.Execute(TOsciGraphAction::Print);
  TFixedTextMeasure measure;
  const std::string text = printed.Layout(measure).front().PlainText();
  // The first line of the first laid-out page is the title followed by the device's name.
  EXPECT_EQ(text.substr(0, text.find('\n')), "Trivek Dravoneth - " + Device().Name());
  EXPECT_NE(text.find("[plot]\nGeneral Settings:\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Channel 2: " + SectionOf("ActSpeed") + " - ActSpeed\n"), std::string::npos) << text;

  TOsciGraphViewModel& into = Open(other);
  answerFile(into);
  // The text form of other's settings is taken before the imports, so each failed import can be
  // shown to leave them unchanged.
  const std::string before = TSLObjectText().ObjectToText(other.User.Save().get());
  // A damaged file and another kind of file change nothing.
  for (const char* damaged : {"[D /Info [D /Type 'Oscilloscope data file' ] /GeneralSettings [D ] ",
                              "[D /Info [D /Type 'Configuration' ] ]"}) {
    // The first file claims to be oscilloscope data but has empty general settings; the second is
    // a different kind of file.
    out.Write("bad.tvo", damaged);
    chosen = "bad.tvo";
    errors.clear();
    into.Execute(TOsciGraphAction::Import);
    ASSERT_EQ(errors.size(), 1u) << damaged;
    // The error starts with the full path in quotes and an opening parenthesis; the reason follows
    // and is not checked.
    EXPECT_EQ(errors.front().rfind("couldn't import '" + out.path + "/bad.tvo' (", 0), 0u) << errors.front();
    EXPECT_EQ(TSLObjectText().ObjectToText(other.User.Save().get()), before);
    EXPECT_FALSE(other.HasData);
  }
  // The open dialog offers only the .tvo format.
  EXPECT_EQ(asked.back(), "Osci data files(*.tvo)|*.tvo .tvo open");

  chosen = "run.tvo";
  errors.clear();
  // The redraw count is taken before the import, so a redraw caused by the import shows in the
  // check below.
  const int drawn = redraws;
  into.Execute(TOsciGraphAction::Import);
  EXPECT_TRUE(errors.empty()) << errors.front();
  EXPECT_GT(redraws, drawn);
  ASSERT_TRUE(other.HasData);
  // The imported recording gives the same CSV as the one that was exported.
  EXPECT_EQ(other.Csv(), client.Csv());
}

TEST_F(GraphWindow, TheSettingsDialogsPagesAndWhatOkTakes) {
  TOsciClient& client = AddRecording("Edit", "/NrOfSamples 10 /RecTime 0.009", {"ActTick"});
  TOsciGraphViewModel& view = Open(client);
  std::vector<uint8_t> pages;
  bool accept = false;
  // The callback edits both a general setting and a display setting, then returns accept.
  view.EditSettings = [&](TGeneralSettings& general, TDisplaySettings& display, uint8_t shown) {
    pages.push_back(shown);
    general.NrOfSamples = 50;
    display.AxisX.Color = 0xFF;
    return accept;
  };
  // The dialog is cancelled here, so the sample count stays 10.
  view.Execute(TOsciGraphAction::Settings);
  EXPECT_EQ(client.User.NrOfSamples, 10) << "cancelled";
  accept = true;
  const int drawn = redraws;
  // The display action opens the dialog on kDisplayPages. When accepted, it takes the general edit
  // as well as the display edit, and redraws.
  view.Execute(TOsciGraphAction::DisplaySettings);
  EXPECT_EQ(pages, (std::vector<uint8_t>{kRecordingPages, kDisplayPages}));
  EXPECT_EQ(client.User.NrOfSamples, 50);
  EXPECT_EQ(client.Display.AxisX.Color, 0xFF);
  EXPECT_GT(redraws, drawn);
}

}  // namespace
