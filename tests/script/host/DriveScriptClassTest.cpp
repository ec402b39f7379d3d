// "DriveService" from a script on a device whose drive service holds the
// ports and motors of its modules: look-ups by index, name and ID, and a
// device that goes away under a connected instance.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "app/install/ScriptClassOffers.h"
#include "devices/host/DriveSubsystem.h"
#include "script/SLHeadlessRun.h"
#include "script/SLInternalProcedure.h"
#include "tests/devices/modules/ModuleTestKit.h"

namespace {

// A script procedure that runs the test's code in the middle of a script.
class TAction : public TSLInternalProcedure {
 public:
  explicit TAction(std::function<void()> action) : TSLInternalProcedure(false), action_(std::move(action)) {}
  void Execute(TSLContext&) override { action_(); }

 private:
  std::function<void()> action_;
};

class DriveScriptClassTest : public modtest::ModuleFixture {
 protected:
  void SetUp() override {
    ModuleFixture::SetUp();
    dir.Tree("A_T_V1S0",
             "[D /DriveInfo [D /Ports [A [D /Name 'X1' /ID 11 ] [D /Name 'X2' /ID 12 ] ] "
             "/Motors [A [D /Name 'M1' /ID 21 ] ] ] ]");
    MakeDeviceWith("Offline", {"ModuleService", "DriveService"});
    ReadModulesAndLogInAgain({"A"});
    ASSERT_EQ(Drive().State(), ssStarted);
    services.Provide(manager.get());
    THostEnvironment environment;
    environment.storage = storage.get();
    environment.services = &services;
    TScriptClassOffers offers;
    TDriveSubsystem().OfferScriptClasses(offers);
    offers.Announce(environment);
  }
  void TearDown() override {
    run.reset();
    ModuleFixture::TearDown();
  }

  std::string Run(const std::string& script) {
    if (!run) run.emplace(*storage);
    const TSLRunOutcome outcome = run->RunText(script);
    if (!outcome.ok) return "!" + outcome.error;
    std::string joined;
    for (const std::string& value : outcome.stack) joined += (joined.empty() ? "" : " ") + value;
    return joined;
  }
  // Whether script fails with a text that holds error.
  bool Fails(const std::string& script, const std::string& error) {
    const std::string result = Run(script);
    return result.rfind('!', 0) == 0 && result.find(error) != std::string::npos;
  }

  TProgramServices services;
  std::optional<TSLHeadlessRun> run;
};

const std::string kConnect = "/d DriveService def 'Box1' d.Connect ";

TEST_F(DriveScriptClassTest, PortsAndMotorsByIndexNameAndID) {
  EXPECT_EQ(Run(kConnect + "d.PortCount 1 d.PortName 1 d.PortID 'X2' d.IndexOfPortName 11 d.IndexOfPortID "
                           "'x1' d.IndexOfPortName 21 d.IndexOfPortID"),
            "2 'X2' 12 1 0 -1 -1");
  EXPECT_EQ(Run(kConnect + "d.MotorCount 0 d.MotorName 0 d.MotorID 'M1' d.IndexOfMotorName 21 d.IndexOfMotorID "
                           "'X1' d.IndexOfMotorName"),
            "1 'M1' 21 0 0 -1");
  // Both texts are taken, one answer given.
  EXPECT_EQ(Run(kConnect + "7 'X1' 'M1' d.UnitContainer 'X1' 'M1' d.DeviceUnit"), "7 '' ''");

  EXPECT_TRUE(Fails(kConnect + "2 d.PortName", "DriveService.PortName: port index 2 out of range"));
  EXPECT_TRUE(Fails(kConnect + "-1 d.MotorID", "DriveService.MotorID: motor index -1 out of range"));
  EXPECT_TRUE(Fails(kConnect + "4294967296 d.PortID", "DriveService.PortID: port index 4294967296 out of range"))
      << "no wrap into a valid index";
}

TEST_F(DriveScriptClassTest, ConnectionsAreCheckedOnEveryCall) {
  EXPECT_TRUE(Fails("/d DriveService def d.PortCount", "DriveService.PortCount: not connected"));
  EXPECT_TRUE(Fails(kConnect + "d.Disconnect d.MotorCount", "DriveService.MotorCount: not connected"));
  EXPECT_TRUE(Fails("/d DriveService def 'Box2' d.Connect", "device with name 'Box2' not found"));
  // A failed Connect leaves no connection behind, not even the earlier one.
  EXPECT_TRUE(Fails(kConnect + "[B 'Box2' d.Connect ] [B pop ] tryexcept d.PortCount",
                    "DriveService.PortCount: not connected"));

  // The device goes while an instance is connected: the next call says so.
  storage->RegisterProcedure("removebox", new TAction([this] {
    manager->RemoveDevice(manager->GetDevice("Box1"));
    Pump();
  }));
  EXPECT_EQ(Run(kConnect + "d.PortCount removebox [B d.PortCount ] [B /Msg get ] tryexcept"),
            "2 'TDeviceManager.GetDevice: device with name @'Box1@' not found'");
}

TEST_F(DriveScriptClassTest, ConnectRefusesADeviceWithoutADriveService) {
  MakeDeviceWith("Offline", {"ModuleService"});
  services.Provide(manager.get());
  EXPECT_TRUE(Fails(kConnect, "service with name 'DriveService' not found"));
}

}  // namespace
