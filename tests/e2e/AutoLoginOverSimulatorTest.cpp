// The program's own start-up against the simulated drive: the main form reads
// a configuration whose automatic login names a port mapped to the simulator,
// and the main task logs the device in through the real device manager, talk
// client and talk server.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "devices/Device.h"
#include "devices/modules/ModuleService.h"
#include "devices/modules/StatusService.h"
#include "talk/PortMap.h"
#include "talk/TalkService.h"
#include "tests/app/MainFormFixture.h"
#include "tests/drivesim/SimulatorProcess.h"

namespace {

class AutoLogin : public MainFormFixture {
 protected:
  void SetUp() override {
    MainFormFixture::SetUp();
    ASSERT_TRUE(sim.Ready()) << sim.Stderr();
    TPortMap::Program().Set("COM1", sim.Link());
  }
  simtest::SimulatorProcess sim;
};

TEST_F(AutoLogin, DeviceReachesStartedWithTheDrivesDescription) {
  UseDriveProfile("[D /Name 'TalkService' /Profile 'ServiceProfiles\\Talk' ]",
            "/Talk [D /Name 'TalkService' /Caption 'Communication' /Visible #0 ]");
  Create({"-NoForm", "-NoAuto"});
  // Headless, the program closes once the login is over and it is idle.
  ASSERT_EQ(Run(15000), 0) << (notifier.messages.empty() ? "" : notifier.messages.front());
  TDevice& box = form->DeviceManager().GetDevice("Box1");
  EXPECT_EQ(box.State(), dsStarted);
  EXPECT_EQ(box.GetProperty("PortName"), "COM1");
  auto& talk = static_cast<TTalkService&>(box.GetService("TalkService"));
  EXPECT_TRUE(talk.Online());
  EXPECT_EQ(talk.Description().AddressSize, 3);
  EXPECT_EQ(talk.Description().WordSize, 2);
  EXPECT_EQ(talk.Description().Name(), "TVK-SIM");
  EXPECT_TRUE(notifier.messages.empty());
}

TEST_F(AutoLogin, ShippedSerialProfileStartsWithTheDrivesModules) {
  // The installed configuration that `make run` uses, with the installed
  // parameter trees beside the program; the simulator runs the generated drive.
  std::filesystem::copy(std::filesystem::path(DV_PROGRAM_DATA_DIR) / "ParTrees", dir / "ParTrees");
  Create({"-NoForm", "-NoAuto", "-INIFile:Simulator.ini"});
  ASSERT_EQ(Run(15000), 0);
  TDevice& box = form->DeviceManager().GetDevice("Box1");
  EXPECT_EQ(box.State(), dsStarted);
  for (const char* service : {"TalkService", "ModuleService", "StatusService", "UnitService", "DriveService"})
    EXPECT_EQ(box.GetService(service).State(), ssStarted) << service;
  auto& modules = static_cast<TModuleService&>(box.GetService("ModuleService"));
  ASSERT_EQ(modules.ModuleCount(), 3);
  EXPECT_EQ(modules.ModuleAt(0).FullName, "SIMCORE_AX_V1S2");
  EXPECT_TRUE(modules.ProgramStart().has_value());
}

TEST_F(AutoLogin, DownloadStartsTheInstalledScriptWithTheFileAndTheDevice) {
  // A stand-in for the download script that records what it was given.
  std::filesystem::copy(std::filesystem::path(DV_PROGRAM_DATA_DIR) / "ParTrees", dir / "ParTrees");
  std::filesystem::create_directories(dir / "PackInst");
  const std::string param = (dir / "param.stx").string(), device = (dir / "device.stx").string();
  std::ofstream(dir / "PackInst" / "Load.sct")
      << "[B 'file://" << param << "' exch saveobj 'file://" << device << "' DeviceName saveobj ]\n";
  Create({"-NoAuto", "-INIFile:Simulator.ini"});  // a window keeps the program up
  bool asked = false;
  std::function<void()> watch = [&] {
    if (!asked && form->DeviceManager().HasDevice("Box1") &&
        form->DeviceManager().GetDevice("Box1").State() == dsStarted) {
      auto& status = static_cast<TStatusService&>(form->DeviceManager().GetDevice("Box1").GetService("StatusService"));
      status.Setup("/tmp/firmware.h86", false);
      asked = true;
    }
    if (std::filesystem::exists(device)) {
      while (!form->WindowList().empty()) form->UnregisterWindow(*form->WindowList().front().second);
      return;
    }
    LookAgain(watch);
  };
  // The whole login with every service, then the script: generous for a
  // machine that builds beside the tests.
  EXPECT_EQ(Run(40000, [&] { form->DeferAction(watch); }), 0);
  ASSERT_TRUE(asked);
  const auto read = [](const std::string& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  };
  EXPECT_EQ(read(param), "'/tmp/firmware.h86' ");
  EXPECT_EQ(read(device), "'Box1' ");
}

TEST_F(AutoLogin, ARequiredServiceThatFailsLeavesNoDevice) {
  // The talk service cannot open a port without a drive behind it.
  UseDriveProfile("[D /Name 'TalkService' /Profile 'ServiceProfiles\\Talk' ]",
            "/Talk [D /Name 'TalkService' /Caption 'Communication' /Visible #0 ]");
  TPortMap::Program().Set("COM1", "/nonexistent/dravoneth-test-port");
  Create({"-NoAuto"});  // with a window, so the program stays up until the test closes it
  bool seen = false, gone = false;
  std::function<void()> watch = [&] {
    seen = seen || form->DeviceManager().HasDevice("Box1");
    gone = seen && !form->DeviceManager().HasDevice("Box1") && form->MainState() == msIdle;
    if (gone) {
      while (!form->WindowList().empty()) form->UnregisterWindow(*form->WindowList().front().second);
      return;
    }
    LookAgain(watch);
  };
  EXPECT_EQ(Run(15000, [&] { form->DeferAction(watch); }), 0);
  EXPECT_TRUE(seen);
  EXPECT_TRUE(gone) << "the failed device was removed while the program ran";
}

}  // namespace
