// The recording list's logic against the simulated drive: its actions run
// in the view's turn and refuse what would break the settings.
#include <gtest/gtest.h>

#include "app/model/ModelItem.h"
#include "scope/OsciItemsViewModel.h"
#include "tests/scope/ScopeSimKit.h"

namespace {

// RecordingList logs in to the simulated drive and builds a recording list on the oscilloscope
// service for each test, collecting every error it reports.
class RecordingList : public scopetest::ScopeDrive {
 protected:
  void SetUp() override {
    ScopeDrive::SetUp();
    ASSERT_EQ(LogIn(), dsStarted);
    ASSERT_TRUE(Settle());
    list = std::make_unique<TOsciItemsViewModel>(Osci());
    list->OnError = [this](const std::string& text) { errors.push_back(text); };
  }
  void TearDown() override {
    // The list is released before the base class's teardown runs.
    list.reset();
    ScopeDrive::TearDown();
  }
  // Runs the action and pumps until its turn ended and the list is new.
  void Run(TOsciItemsAction action) {
    // The action may finish in a later turn, so Run waits until the list is no longer busy and the
    // provider has no update pending. It then pumps 50 ms more so the rows are rebuilt.
    list->Execute(action);
    ASSERT_TRUE(PumpUntil([&] { return !list->Busy() && !Osci().Provider().UpdatePending(); }, 5000));
    Pump(50);
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const TOsciItemRow& row : list->Rows()) names.push_back(row.Name);
    return names;
  }

  std::unique_ptr<TOsciItemsViewModel> list;
  std::vector<std::string> errors;
};

TEST_F(RecordingList, AddsInItsTurnUnlessTheSettingsChangedMeanwhile) {
  std::vector<std::string> asked;
  list->AskName = [&](const std::string& title, const std::string& proposed) {
    asked.push_back(title + "|" + proposed);
    // While the name is asked, the provider has a current client, which shows the question runs
    // inside the view's turn.
    EXPECT_NE(Osci().Provider().CurrentClient(), nullptr) << "asked in the view's turn";
    return std::optional<std::string>("Trace");
  };
  Run(TOsciItemsAction::Add);
  EXPECT_EQ(asked, (std::vector<std::string>{"Set Oscilloscope Name|Untitled"}));
  EXPECT_EQ(Names(), (std::vector<std::string>{"Trace"}));
  // The new setting becomes the only selected row and shows image 16.
  EXPECT_EQ(list->Selected(), (std::vector<int>{0}));
  EXPECT_EQ(list->Rows()[0].Image, 16);

  // Returning nullopt cancels the add, so the count stays 1.
  list->AskName = [](const std::string&, const std::string&) { return std::nullopt; };
  Run(TOsciItemsAction::Add);
  EXPECT_EQ(Osci().SettingCount(), 1) << "cancelled";

  list->AskName = [&](const std::string&, const std::string&) {
    // A setting added while the name is asked makes the list refuse the add. Nothing is added, and
    // no update is left open.
    Osci().AddSetting("Elsewhere", nullptr);  // a configuration loaded meanwhile
    return std::optional<std::string>("Mine");
  };
  Run(TOsciItemsAction::Add);
  EXPECT_EQ(errors, (std::vector<std::string>{
                        "The recording settings changed while the name was asked: nothing was added."}));
  EXPECT_EQ(Osci().IndexOfSetting("Mine"), -1);
  EXPECT_EQ(Osci().Provider().UpdateCount(), 0);
}

TEST_F(RecordingList, RemovesTheSelectedButNotOneThatRecords) {
  for (const char* name : {"A", "B", "C"}) AddRecording(name, "/NrOfSamples 10 /RecTime 0.009", {"ActTick"});
  list->Refresh();
  // Rows A and C are selected, so only B remains after the removal.
  list->SetSelection({0, 2}, 2);
  Run(TOsciItemsAction::Remove);
  EXPECT_EQ(Names(), (std::vector<std::string>{"B"}));

  TOsciClient& b = Osci().Setting(0);
  AddRecording("D", "/NrOfSamples 10 /RecTime 0.009", {"ActTick"});
  // With a trigger that never comes, B stays running until it is aborted.
  ASSERT_EQ(sim.Control("scope-next never=1"), "OK");
  b.StartRecording();
  ASSERT_TRUE(PumpUntil([&] { return b.RunState() == TOsciClient::rsRunning; }, 5000));
  list->Refresh();
  list->SetSelection({0, 1});
  // One selected setting is recording, so the whole removal is refused: D is kept as well as B.
  Run(TOsciItemsAction::Remove);
  EXPECT_EQ(errors,
            (std::vector<std::string>{"The recording setting 'B' is recording: stop it before removing it."}));
  EXPECT_EQ(Names(), (std::vector<std::string>{"B", "D"}));
  // The recording is aborted and waited for, so the test ends with the recorder idle.
  b.AbortRecording();
  ASSERT_TRUE(PumpUntil([&] { return !b.Busy(); }, 5000));
}

TEST_F(RecordingList, RenamesToAFreeNameAndOpensASettingsNode) {
  for (const char* name : {"A", "B"}) AddRecording(name, "/NrOfSamples 10 /RecTime 0.009", {"ActTick"});
  list->Refresh();
  list->SetSelection({0}, 0);
  std::string answer;
  std::vector<std::string> proposed;
  list->AskName = [&](const std::string&, const std::string& name) {
    proposed.push_back(name);
    return std::optional<std::string>(answer);
  };
  // An empty name and the name of another setting are both refused with their own error, and A
  // keeps its name.
  for (const char* refused : {"", "B"}) {
    answer = refused;
    Run(TOsciItemsAction::Rename);
  }
  EXPECT_EQ(errors, (std::vector<std::string>{"A recording setting needs a name.",
                                              "A recording setting named 'B' already exists."}));
  answer = "First";
  Run(TOsciItemsAction::Rename);
  // Each time, the dialog proposes the setting's current name.
  EXPECT_EQ(proposed, (std::vector<std::string>{"A", "A", "A"}));
  EXPECT_EQ(Names(), (std::vector<std::string>{"First", "B"}));
  // The rename also changes the caption of the setting's model item.
  EXPECT_EQ(Osci().SettingItem(0)->Caption(), "First");

  TModelItem* opened = nullptr;
  list->OnOpen = [&](TModelItem& item) { opened = &item; };
  list->SetSelection({1}, 1);
  // Select hands the selected row's model item to OnOpen.
  list->Execute(TOsciItemsAction::Select);
  EXPECT_EQ(opened, Osci().SettingItem(1));
}

}  // namespace
