// The logic of the profile windows: the manager window's list and its one
// working action, adding in the window's turn under the provider lock, and
// the edit window's client of the profile's service.
#include <gtest/gtest.h>

#include <memory>

#include "curves/ProfileEditModel.h"
#include "curves/ProfileManagerViews.h"
#include "curves/ProfileManagerModel.h"
#include "devices/ProviderUpdate.h"
#include "tests/curves/ProfileFixture.h"

namespace {

// Every test here starts the box and opens a manager window on its profile service. Errors the
// window reports are collected instead of shown.
class ProfileWindows : public ProfileFixture {
 protected:
  void SetUp() override {
    ProfileFixture::SetUp();
    StartBox();
    window = std::make_unique<TProfileManagerModel>(Profiles());
    window->OnError = [this](const std::string& text) { errors.push_back(text); };
  }
  // The window is destroyed first, while the service it was opened on still exists.
  void TearDown() override {
    window.reset();
    ProfileFixture::TearDown();
  }
  // Runs the action and pumps until its turn and the update after it ended.
  void Run(TProfileAction action) {
    window->Execute(action);
    Pump();
  }
  // Each row is rendered as its number, a space and its name, for example "1 Lift".
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    for (const TProfileRow& row : window->Rows()) rows.push_back(std::to_string(row.Number) + " " + row.Name);
    return rows;
  }

  std::unique_ptr<TProfileManagerModel> window;
  std::vector<std::string> errors;
};

// The dialog callback checks its context while it runs: the window must be the provider's current
// client, and exactly one provider update must be open. Both Adds answer "Lift", so the second
// becomes "Lift (2)". Afterwards the window is not busy and no update or turn is left.
TEST_F(ProfileWindows, AddAsksInTheWindowsTurnUnderTheLockAndAppends) {
  std::vector<std::string> asked;
  window->AskNewProfile = [&](const TNewProfileQuestion& q) {
    asked.push_back(q.Title + "|" + q.Prompt + "|" + q.Name + "|" + q.XAxes.at(0) + "|" + q.YAxes.at(0));
    EXPECT_NE(Profiles().Provider().CurrentClient(), nullptr) << "asked in the window's turn";
    EXPECT_EQ(Profiles().Provider().UpdateCount(), 1) << "asked under the provider lock";
    return std::optional<TNewProfileAnswer>({"Lift", "Time", "Position"});
  };
  Run(TProfileAction::Add);
  Run(TProfileAction::Add);
  EXPECT_EQ(asked.front(), "New Profile|Define Name and Type of new profile:|NewProfile|Time|Position");
  EXPECT_EQ(Rows(), (std::vector<std::string>{"1 Lift", "2 Lift (2)"}));
  ASSERT_EQ(Profiles().Profile(1).ModelItem()->Parent(), Profiles().Item());
  EXPECT_FALSE(window->Busy());
  EXPECT_EQ(Profiles().Provider().UpdateCount(), 0);
  EXPECT_EQ(Profiles().Provider().CurrentClient(), nullptr) << "the turn is released";

  // Returning no answer cancels the add: nothing is added, no update stays open and no error is
  // reported.
  window->AskNewProfile = [](const TNewProfileQuestion&) { return std::nullopt; };
  Run(TProfileAction::Add);
  EXPECT_EQ(Profiles().ProfileCount(), 2) << "cancelled";
  EXPECT_EQ(Profiles().Provider().UpdateCount(), 0);
  EXPECT_TRUE(errors.empty());
}

// A profile added under an update taken outside the window reaches the rows only after Pump
// delivers the broadcast that follows the update's end.
TEST_F(ProfileWindows, TheListFollowsEveryUpdateOfTheProvider) {
  {
    TProviderUpdate lock(Profiles().Provider());
    Profiles().AddProfile("Elsewhere");
  }
  EXPECT_TRUE(Rows().empty()) << "not before the broadcast";
  Pump();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"1 Elsewhere"}));
}

// Every other action reports itself enabled, yet only Join does anything visible, one message.
// None of them asks for a new profile or adds one.
TEST_F(ProfileWindows, OnlyAddingActsAndJoiningSaysSo) {
  std::vector<std::string> messages;
  window->OnMessage = [&](const std::string& text) { messages.push_back(text); };
  window->AskNewProfile = [](const TNewProfileQuestion&) -> std::optional<TNewProfileAnswer> {
    ADD_FAILURE() << "only Add asks";
    return std::nullopt;
  };
  for (TProfileAction action : {TProfileAction::Load, TProfileAction::Save, TProfileAction::Upload,
                                TProfileAction::Download, TProfileAction::Remove, TProfileAction::Edit,
                                TProfileAction::Join}) {
    EXPECT_TRUE(window->Enabled(action));
    Run(action);
  }
  EXPECT_EQ(messages, (std::vector<std::string>{"JoinProfilesExe"}));
  EXPECT_EQ(Profiles().ProfileCount(), 0);
  EXPECT_EQ(Profiles().Provider().CurrentClient(), nullptr);
}

// The callback destroys the window while it is still being asked. The check is that no update, no
// turn and no client registration survive it, and that the answer adds nothing.
TEST_F(ProfileWindows, AWindowClosedDuringTheDialogLeavesNoLockBehind) {
  window->AskNewProfile = [&](const TNewProfileQuestion&) {
    window.reset();  // the tree's selection moved while the dialog ran
    return std::optional<TNewProfileAnswer>({"Lift", "Time", "Position"});
  };
  window->Execute(TProfileAction::Add);
  Pump();
  EXPECT_EQ(Profiles().Provider().UpdateCount(), 0);
  EXPECT_EQ(Profiles().ProfileCount(), 0);
  EXPECT_EQ(Profiles().Provider().CurrentClient(), nullptr);
  EXPECT_TRUE(Profiles().Provider().Clients().empty());
}

// Stopping the service inside the dialog makes the answered add report one error instead of
// adding. It leaves no profile and no open update, and Add is disabled afterwards.
TEST_F(ProfileWindows, AServiceStoppedDuringTheDialogAddsNothing) {
  window->AskNewProfile = [&](const TNewProfileQuestion&) {
    bool wait = false;
    Profiles().ShutDown(wait);
    return std::optional<TNewProfileAnswer>({"Lift", "Time", "Position"});
  };
  Run(TProfileAction::Add);
  EXPECT_EQ(errors, (std::vector<std::string>{
                        "The profile service stopped while the new profile was asked for: no profile was added."}));
  EXPECT_EQ(Profiles().ProfileCount(), 0);
  EXPECT_EQ(Profiles().Provider().UpdateCount(), 0);
  EXPECT_FALSE(window->Enabled(TProfileAction::Add));
}

// The edit model is one extra provider client for exactly its lifetime. A profile that belongs to
// no service makes its constructor raise with the profile's name.
TEST_F(ProfileWindows, TheEditWindowIsAClientOfTheProfilesServiceWhileItShows) {
  TProfile& profile = Profiles().AddProfile("Lift");
  const size_t before = Profiles().Provider().Clients().size();
  {
    TProfileEditModel edit(profile);
    EXPECT_TRUE(edit.Client().IsConnected());
    EXPECT_EQ(Profiles().Provider().Clients().size(), before + 1);
    EXPECT_EQ(TProfileEditModel::Pages(), (std::vector<std::string>{"Settings", "Setpoint List", "Diagrams"}));
  }
  EXPECT_EQ(Profiles().Provider().Clients().size(), before);

  TProfile loose("Loose");
  EXPECT_EQ(testkit::ErrorOf([&] { TProfileEditModel edit(loose); }),
            "TProfileEditModel.Create: the profile 'Loose' is in no profile service");
}

// View factories stay null until form makers are set. The services are then restarted, so the new
// service node gets the manager factory, and a profile added afterwards gets the edit factory. The
// makers are cleared at the end so later tests see none.
TEST_F(ProfileWindows, NodesOpenTheProfileWindowsOnlyWhileWindowsExist) {
  EXPECT_EQ(profiles.ProfileViewFactory(), nullptr);
  EXPECT_EQ(Profiles().Item()->ViewFactory(), nullptr);
  TProfileViewFactory::SetFormMaker([] { return std::unique_ptr<IProfileManagerForm>(); });
  TProfileEditViewFactory::SetFormMaker([] { return std::unique_ptr<IProfileEditForm>(); });
  TDevice& device = manager->GetDevice("Box1");
  device.ShutDownServices(nullptr);
  Pump();
  device.StartupServices(nullptr);
  Pump();
  Profiles().AddProfile("Lift");
  EXPECT_EQ(Profiles().Item()->ViewFactory(), profiles.ProfileViewFactory());
  EXPECT_EQ(Profiles().Profile(0).ModelItem()->ViewFactory(), profiles.EditViewFactory());
  EXPECT_NE(profiles.EditViewFactory(), nullptr);
  TProfileViewFactory::SetFormMaker(nullptr);
  TProfileEditViewFactory::SetFormMaker(nullptr);
}

}  // namespace
