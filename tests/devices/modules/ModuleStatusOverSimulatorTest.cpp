// A device with talk, module and status services against the simulated
// drive through the program's talk server: the modules found at login, the
// status poll with program start, stop and reset, injected poll failures, a
// configuration saved and loaded back, and the download script hand-over.
#include <gtest/gtest.h>

#include "devices/DeviceMessages.h"
#include "script/host/ScriptStarter.h"
#include "talk/TalkService.h"
#include "tests/devices/modules/ModuleTestKit.h"
#include "tests/e2e/TalkClientSimKit.h"

namespace {

using modtest::TTestInterface;

// Records what it is asked to start; optionally refuses.
struct FakeStarter : IScriptStarter {
  // The ticket 7 returned here is the value later expected in unbound. A refusal throws, and its
  // message reaches both the debug log and the shown texts.
  uint64_t StartScript(TScriptStart start) override {
    if (refuse) throw Exception("script PackInst\\Load.sct not found");
    started.push_back(std::move(start));
    return 7;
  }
  void Unbind(uint64_t ticket) override { unbound.push_back(ticket); }
  std::vector<TScriptStart> started;
  std::vector<uint64_t> unbound;
  bool refuse = false;
};

class DriveDevice : public ::testing::Test, public TalkClientOverSimulator {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sim.Ready()) << sim.Stderr();
    bool wait = false;
    // The kit's own client connection is stopped and awaited until its state is 0, so the device's
    // talk service can open the port.
    connection.StopConnection(wait);  // the port is the device's from here on
    ASSERT_TRUE(PumpUntil([&] { return connection.ConnectionState() == 0; }));
    // These blocks alone, whichever image the simulator started with.
    ASSERT_EQ(sim.Control("info-clear"), "OK");
    ASSERT_EQ(sim.Control("info 0x04FF00 node=2 text1=SIMPROG start=0x012000"), "OK");
    ASSERT_EQ(sim.Control("info 0x04FF40 node=5 text1=SIMCORE text2=AX version=1 sub=2"), "OK");
    ASSERT_EQ(sim.Control("info 0x04FF80 node=5 text1=SIMIO text2=DIO version=2 sub=0 text3=B"), "OK");
    // These hooks are program-wide and are cleared in TearDown after the manager is gone, so no
    // service is left using them.
    SetProgramDebugManager(&debug);
    debug.SetOutputMemo(&sink);
    devices::SetMessageSink([this](std::string_view text) { shown.emplace_back(text); });
    SetProgramScriptStarter(&starter);
    storage = modtest::MakeStorage(dir.path);
    // The "Drive" profile is an Online device on COM1 with talk, module and status services,
    // listed in that order.
    registry = modtest::MakeRegistry(
        *storage,
        "[D /Devices [D /Profiles [D /Drive [D /DeviceType 'Online' /DevVars [D /PortName 'COM1' ] "
        "/Services [A [D /Name 'TalkService' /Profile 'ServiceProfiles\\Talk' ] "
        "[D /Name 'ModuleService' /Profile 'ServiceProfiles\\Module' ] "
        "[D /Name 'StatusService' /Profile 'ServiceProfiles\\Status' ] ] ] ] ] "
        "/ServiceProfiles [D /Talk [D /Name 'TalkService' ] /Module [D /Name 'ModuleService' ] "
        "/Status [D /Name 'StatusService' ] ] ]");
    manager = std::make_unique<TDeviceManager>(*registry, mainScheduler);
    manager->RegisterDeviceService<TBasicTalkService>("TalkService");
    manager->RegisterDeviceService<TModuleService>("ModuleService");
    manager->RegisterDeviceService<TStatusService>("StatusService");
  }
  void TearDown() override {
    // Only a started device is shut down, and the test waits until it reports dsStopped, so the
    // port is released before the manager is destroyed.
    if (manager && manager->HasDevice("Box1") && Device().State() == dsStarted) {
      int done = 0;
      Device().ShutDownServices([&](IDevice&) { ++done; });
      EXPECT_TRUE(PumpUntil([&] { return done == 1; }, 8000));
      EXPECT_EQ(Device().State(), dsStopped);
    }
    // The manager is reset before the registry it was built on.
    manager.reset();
    registry.reset();
    SetProgramScriptStarter(nullptr);
    devices::SetMessageSink(nullptr);
    SetProgramDebugManager(nullptr);
  }

  // Logs the device in; its state at the end of the start-up.
  uint8_t LogIn() {
    // Devices are made in the order create, create services, then start services. The completion
    // callback counts finishes, and the wait is capped at 8000 ms.
    TDevice& device = manager->CreateDevice("Box1", "Drive");
    device.CreateServices();
    int done = 0;
    device.StartupServices([&](IDevice&) { ++done; });
    EXPECT_TRUE(PumpUntil([&] { return done == 1; }, 8000));
    return device.State();
  }
  TDevice& Device() { return manager->GetDevice("Box1"); }
  TModuleService& Modules() { return dynamic_cast<TModuleService&>(Device().GetService("ModuleService")); }
  TStatusService& Status() { return dynamic_cast<TStatusService&>(Device().GetService("StatusService")); }
  // These are the definition files for both module blocks; without one of them the login fails.
  void Trees() {
    dir.Tree("SIMCORE_AX_V1S2");
    dir.Tree("SIMIO_DIO_V2S0_B");
  }
  bool RunOperation() {
    // SaveAll and LoadAll return before they finish, so this pumps until the service's operation
    // is back to opNone.
    return PumpUntil([&] { return Modules().Operation() == TModuleService::opNone; }, 5000);
  }

  modtest::ProgramDir dir;
  TDebugManager debug;
  devtest::RecordingSink sink;
  std::vector<std::string> shown;
  FakeStarter starter;
  std::unique_ptr<TStorageManager> storage;
  std::unique_ptr<TProgramRegistry> registry;
  std::unique_ptr<TDeviceManager> manager;
};

TEST_F(DriveDevice, LogsInAndFindsTheModules) {
  Trees();
  // If the login fails, the first shown message is printed to give the reason.
  ASSERT_EQ(LogIn(), dsStarted) << (shown.empty() ? "" : shown.front());
  TModuleService& modules = Modules();
  ASSERT_EQ(modules.ModuleCount(), 2);
  EXPECT_EQ(modules.ModuleAt(0).FullName, "SIMCORE_AX_V1S2");
  EXPECT_EQ(modules.ModuleAt(1).FullName, "SIMIO_DIO_V2S0_B");
  EXPECT_TRUE(modules.ModuleAt(1).Data);
  EXPECT_EQ(modules.GetProperty("ProgramStartAddr"), "73728");
  EXPECT_EQ(Status().State(), ssStarted);
}

TEST_F(DriveDevice, AMissingTreeFileFailsTheLogin) {
  dir.Tree("SIMCORE_AX_V1S2");
  EXPECT_EQ(LogIn(), dsError);
  EXPECT_EQ(Modules().State(), ssError);
  EXPECT_EQ(shown, (std::vector<std::string>{"SIMIO_DIO_V2S0_B.IN2"}));
}

TEST_F(DriveDevice, StartStopAndResetShowInThePolledStatus) {
  Trees();
  ASSERT_EQ(LogIn(), dsStarted);
  TStatusService& status = Status();
  std::vector<uint32_t> published;
  TServiceClient client;
  // Each published update records the status word, so the sequence of changes can be checked
  // afterwards.
  client.OnUpdate = [&](TServiceClient&) { published.push_back(status.Status()); };
  client.Connect(status.Provider());

  ASSERT_TRUE(PumpUntil([&] { return status.CanControl(); }, 3000));
  EXPECT_FALSE(status.IsRunning());
  status.StartProgram();
  ASSERT_TRUE(PumpUntil([&] { return status.IsRunning(); }, 3000));
  status.StopProgram();
  ASSERT_TRUE(PumpUntil([&] { return !status.IsRunning(); }, 3000));
  status.StartProgram();
  ASSERT_TRUE(PumpUntil([&] { return status.IsRunning(); }, 3000));
  status.ResetDrive();
  ASSERT_TRUE(PumpUntil([&] { return !status.IsRunning(); }, 3000));
  // A refused start is cleared and logged; the poll goes on.
  ASSERT_EQ(sim.Control("fail 32 7 1"), "OK");
  status.StartProgram();
  ASSERT_TRUE(PumpUntil([&] { return !status.StartRequested(); }, 3000));
  EXPECT_TRUE(sink.Has("***WARNING: status service: start program (32) failed with result code 7"));
  EXPECT_FALSE(status.IsRunning());
  // The drive saw the start at the program node's address (0x012000).
  const auto rx = sim.LogData("RX");
  EXPECT_NE(std::find(rx.begin(), rx.end(), "20 00 20 01"), rx.end());

  // Three failed polls in a row clear the status; the next answer restores it.
  ASSERT_TRUE(PumpUntil([&] { return status.CanControl() && !status.Provider().UpdatePending(); }, 5000));
  Pump(5);
  published.clear();
  ASSERT_EQ(sim.Control("fail 3 7 3"), "OK");
  ASSERT_TRUE(PumpUntil([&] { return status.Status() == 0; }, 4000));
  EXPECT_GE(status.FailCount(), 3);
  ASSERT_TRUE(PumpUntil([&] { return !published.empty() && published.back() != 0; }, 3000));
  // Clearing and then restoring the status each publish exactly once: 0 first, then kCanControl.
  EXPECT_EQ(published, (std::vector<uint32_t>{0, TStatusService::kCanControl}));
  client.Disconnect();
}

TEST_F(DriveDevice, StartWithoutAProgramNode) {
  // With no info blocks there is no module and no program node, so a start request is cleared with
  // a warning instead of being sent.
  ASSERT_EQ(sim.Control("info-clear"), "OK");  // a drive without firmware
  ASSERT_EQ(LogIn(), dsStarted);
  EXPECT_EQ(Modules().ModuleCount(), 0);
  EXPECT_EQ(Modules().GetProperty("ProgramStartAddr"), "");
  Status().StartProgram();
  ASSERT_TRUE(PumpUntil([&] { return !Status().StartRequested(); }, 3000));
  EXPECT_TRUE(sink.Has("***WARNING: No executable firmware found"));
  const auto rx = sim.LogData("RX");
  // No received frame begins the way the start frame above does.
  EXPECT_TRUE(std::none_of(rx.begin(), rx.end(), [](const std::string& r) { return r.rfind("20", 0) == 0; }));
}

TEST_F(DriveDevice, AConfigurationSavedAndLoadedBackGivesTheSameFile) {
  Trees();
  ASSERT_EQ(LogIn(), dsStarted);
  TTestInterface params("Parameters", {"Parameters"});
  params.Values = {"p0", "p1"};
  // A tree name of an older subversion is accepted by the drive's V1S2 module, because a newer
  // module subversion is compatible.
  params.TreeName = "SIMCORE_AX_V1S0";  // an older subversion of the drive's module
  Modules().RegisterDataInterface(params);
  Modules().FileName = dir.path + "/a.tvc";
  Modules().SaveAll();
  ASSERT_TRUE(RunOperation());
  Modules().LoadAll();
  ASSERT_TRUE(RunOperation());
  EXPECT_EQ(params.Loaded, (std::vector<std::string>{"p0", "p1"}));
  Modules().FileName = dir.path + "/b.tvc";
  Modules().SaveAll();
  ASSERT_TRUE(RunOperation());
  EXPECT_FALSE(dir.Read("a.tvc").empty());
  // Saving, loading and saving again must give byte-identical files, and nothing may be shown
  // along the way.
  EXPECT_EQ(dir.Read("a.tvc"), dir.Read("b.tvc"));
  EXPECT_TRUE(shown.empty());

  // With the program running the parameters stay out.
  Status().StartProgram();
  ASSERT_TRUE(PumpUntil([&] { return Status().IsRunning(); }, 3000));
  params.Loaded.clear();
  // While the program runs, LoadAll leaves the parameters out and shows a single message instead.
  Modules().LoadAll();
  ASSERT_TRUE(RunOperation());
  EXPECT_TRUE(params.Loaded.empty());
  EXPECT_EQ(shown, (std::vector<std::string>{"Stop the controller before importing a parameters configuration!"}));
  // params is a local, so it is unregistered before the test ends while the manager lives on until
  // TearDown.
  Modules().UnregisterDataInterface(params);
}

TEST_F(DriveDevice, TheDownloadScriptGetsTheFileAndTheDevice) {
  Trees();
  ASSERT_EQ(LogIn(), dsStarted);
  TStatusService& status = Status();
  // The script receives the file path as its parameter, the device name in its user dictionary,
  // and the debug flag passed here.
  status.Setup(dir.path + "/Firmware/fw.h86", true);
  ASSERT_TRUE(PumpUntil([&] { return !starter.started.empty(); }, 3000));
  const TScriptStart start = starter.started[0];  // a copy: the list grows below
  EXPECT_EQ(start.ScriptName, "PackInst\\Load.sct");
  EXPECT_EQ(start.Parameter, dir.path + "/Firmware/fw.h86");
  EXPECT_EQ(start.UserDictionary, (std::vector<std::pair<std::string, std::string>>{{"DeviceName", "Box1"}}));
  EXPECT_TRUE(start.Debug);
  // Polling stays outstanding while the script runs.
  EXPECT_EQ(status.PollState(), TStatusService::psOutstanding);  // no polls while the script runs

  // A download asked for while one runs comes next, not lost at its end.
  status.Setup(dir.path + "/Firmware/next.h86", false);
  // Ending the first script starts the queued second one and clears SetupRequested.
  start.OnEnd(false, "");
  ASSERT_TRUE(PumpUntil([&] { return starter.started.size() == 2; }, 3000));
  EXPECT_EQ(starter.started[1].Parameter, dir.path + "/Firmware/next.h86");
  EXPECT_FALSE(status.SetupRequested());
  starter.started[1].OnEnd(false, "");
  EXPECT_TRUE(shown.empty()) << "a download that went through is not a message";
  // The simulator's running flag is raised here; IsRunning turning true proves that polling has
  // resumed after the scripts.
  ASSERT_EQ(sim.Control("status running=1").rfind("OK", 0), 0u);
  EXPECT_TRUE(PumpUntil([&] { return status.IsRunning(); }, 3000));  // polling again

  // A script that cannot start costs the download only.
  starter.refuse = true;
  // When the starter refuses, only this download is dropped: the request is cleared, the error is
  // logged and shown, and polling goes on as the next lines check.
  status.Setup("fw.GR2", false);
  ASSERT_TRUE(PumpUntil([&] { return !status.SetupRequested(); }, 3000));
  const std::string notStarted = "couldn't start firmware download script (script PackInst\\Load.sct not found)";
  EXPECT_TRUE(sink.Has(notStarted));
  EXPECT_EQ(shown, std::vector<std::string>{notStarted}) << "the engineer who asked is told";
  ASSERT_EQ(sim.Control("status running=0").rfind("OK", 0), 0u);
  EXPECT_TRUE(PumpUntil([&] { return !status.IsRunning(); }, 3000));
}

TEST_F(DriveDevice, ShutDownDuringADownloadLeavesTheScriptUnbound) {
  Trees();
  ASSERT_EQ(LogIn(), dsStarted);
  Status().Setup("fw.hx2", false);
  ASSERT_TRUE(PumpUntil([&] { return !starter.started.empty(); }, 3000));
  int done = 0;
  // Shutting down while the script is still bound unbinds its ticket 7 from the starter.
  Device().ShutDownServices([&](IDevice&) { ++done; });
  ASSERT_TRUE(PumpUntil([&] { return done == 1; }, 8000));
  EXPECT_EQ(Status().State(), ssStopped);
  EXPECT_EQ(starter.unbound, (std::vector<uint64_t>{7}));
}

}  // namespace
