// The module tree window's device commands over a device's status and
// module services (no drive: the status word is set by hand).
#include <gtest/gtest.h>

#include "devices/modules/DeviceCommands.h"
#include "runtime/Exception.h"
#include "tests/devices/modules/ModuleTestKit.h"

namespace {

using modtest::ModuleFixture;

// The same device is found as "box1" and as "Box1", while an unknown name gives a status whose
// connected flag is false.
TEST_F(ModuleFixture, WindowCommandsReachTheStatusAndModuleServices) {
  TDevice& device = MakeDevice("Offline", true);
  TServiceDeviceCommands commands(*manager);
  EXPECT_FALSE(commands.Status("BOX9").connected) << "no such device";
  // The status word is set by hand, so canControl comes from kCanControl alone and isRunning stays
  // false.
  Status().SetStatus(TStatusService::kCanControl);
  const TSelectedDeviceStatus status = commands.Status("box1");
  EXPECT_TRUE(status.connected);
  EXPECT_EQ(status.deviceState, dsStarted);
  EXPECT_TRUE(status.canControl);
  EXPECT_FALSE(status.isRunning);
  EXPECT_TRUE(status.hasModuleService);
  EXPECT_EQ(status.deviceItem, &device.ModelItem());

  commands.StartProgram("Box1");
  EXPECT_TRUE(Status().StartRequested());
  commands.ResetDrive("Box1");
  EXPECT_TRUE(Status().ResetRequested());
  // An extension that is not accepted throws before any setup is requested, so SetupRequested
  // stays false; ".H86" is accepted.
  EXPECT_THROW(commands.Download("Box1", "/fw/image.bin", false), Exception) << "unknown extension";
  EXPECT_FALSE(Status().SetupRequested());
  commands.Download("Box1", "/fw/image.H86", false);
  EXPECT_TRUE(Status().SetupRequested());
  commands.SaveConfiguration("Box1", "/d/drive.tvc");
  EXPECT_EQ(Modules().FileName, "file:///d/drive.tvc") << "a path becomes a storage name";
  commands.LoadConfiguration("Box1", "archive://x.tvc");
  EXPECT_EQ(Modules().FileName, "archive://x.tvc");
}

TEST_F(ModuleFixture, ADeviceWithoutStatusServiceIsNotConnected) {
  MakeDevice("Offline", false);
  TServiceDeviceCommands commands(*manager);
  EXPECT_FALSE(commands.Status("Box1").connected);
  // With no status service the command must return without throwing; the test passes only if it
  // does.
  commands.StartProgram("Box1");  // nothing to send it to
}

}  // namespace
