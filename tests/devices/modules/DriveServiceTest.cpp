// The drive service on an offline device whose modules carry "DriveInfo":
// what it gathers and in which order, what a broken module costs, and how
// it waits for the module service.
#include <gtest/gtest.h>

#include "tests/devices/modules/ModuleTestKit.h"

namespace {

using modtest::ErrorOf;

class DriveServiceTest : public modtest::ModuleFixture {
 protected:
  // Device "Box1" with the services in that order, started on the modules
  // named.
  TDevice& StartOn(const std::vector<std::string>& services, const std::vector<std::string>& modules) {
    TDevice& device = MakeDeviceWith("Offline", services);
    ReadModulesAndLogInAgain(modules);
    return device;
  }
  // "Name=ID" of every port, then "|", then every motor.
  std::string Entries() {
    std::string text;
    for (int i = 0; i < Drive().PortCount(); ++i)
      text += Drive().PortName(i) + "=" + std::to_string(Drive().PortID(i)) + " ";
    text += "|";
    for (int i = 0; i < Drive().MotorCount(); ++i)
      text += " " + Drive().MotorName(i) + "=" + std::to_string(Drive().MotorID(i));
    return text;
  }
};

TEST_F(DriveServiceTest, GathersEveryModulesPortsAndMotorsInModuleOrder) {
  dir.Tree("A_T_V1S0",
           "[D /DriveInfo [D /Ports [A [D /Name 'X1' /ID 1 ] [D /Name 'X2' /ID 2 ] ] "
           "/Motors [A [D /Name 'M1' /ID 1 ] ] ] ]");
  dir.Tree("B_T_V1S0");  // no DriveInfo
  dir.Tree("C_T_V1S0", "[D /DriveInfo [D /Ports [A [D /ID 9 /Name 'X9' ] ] ] ]");  // no motors
  dir.Tree("D_T_V1S0", "[D /DriveInfo [D /Ports [A ] /Motors [A [D /Name 'M2' /ID 7 ] ] ] ]");
  TDevice& device = StartOn({"ModuleService", "DriveService"}, {"A", "B", "C", "D"});
  ASSERT_EQ(Drive().State(), ssStarted);
  EXPECT_EQ(Entries(), "X1=1 X2=2 X9=9 | M1=1 M2=7");

  EXPECT_EQ(Drive().IndexOfPortName("X9"), 2);
  EXPECT_EQ(Drive().IndexOfPortName("x9"), -1) << "names match exactly";
  EXPECT_EQ(Drive().IndexOfPortID(2), 1);
  EXPECT_EQ(Drive().IndexOfPortID(7), -1) << "a motor's ID is no port's";
  EXPECT_EQ(Drive().IndexOfMotorName("M2"), 1);
  EXPECT_EQ(Drive().IndexOfMotorID(7), 1);
  EXPECT_EQ(Drive().IndexOfMotorName("X1"), -1);
  EXPECT_EQ(Drive().UnitContainer("X1", "M1"), "");
  EXPECT_EQ(Drive().DeviceUnit("X1", "M1"), "");

  EXPECT_EQ(ErrorOf([&] { Drive().PortName(3); }), "TDriveService.PortName: index out of bounds");
  EXPECT_EQ(ErrorOf([&] { Drive().PortID(-1); }), "TDriveService.PortID: index out of bounds");
  EXPECT_EQ(ErrorOf([&] { Drive().MotorName(2); }), "TDriveService.MotorName: index out of bounds");
  EXPECT_EQ(ErrorOf([&] { Drive().MotorID(2); }), "TDriveService.MotorID: index out of bounds");

  // A logout forgets them; the next login reads them again, not twice.
  device.ShutDownServices(nullptr);
  Pump();
  EXPECT_EQ(Drive().State(), ssStopped);
  EXPECT_EQ(Entries(), "|");
  device.StartupServices(nullptr);
  Pump();
  EXPECT_EQ(Entries(), "X1=1 X2=2 X9=9 | M1=1 M2=7");
}

TEST_F(DriveServiceTest, ABrokenDriveInfoCostsOnlyItsOwnModule) {
  struct Case {
    const char* driveInfo;
    const char* error;  // what the debug line says is wrong
  };
  const Case cases[] = {
      {"[A ]", "a TSLArray, not a dictionary"},
      {"[D /Ports [D ] ]", "'Ports' is a TSLDictionary, not an array"},
      {"[D /Motors [A 'M3' ] ]", "Motors entry 0 is not a dictionary"},
      {"[D /Ports [A [D /ID 3 ] ] ]", "Ports entry 0 has no text 'Name'"},
      {"[D /Ports [A [D /Name /X3 /ID 3 ] ] ]", "Ports entry 0 has no text 'Name'"},
      // The good entries before the broken one go too.
      {"[D /Ports [A [D /Name 'X3' /ID 3 ] ] /Motors [A [D /Name 'M3' /ID 3 ] [D /Name 'M4' ] ] ]",
       "Motors entry 1 has no integer 'ID'"},
      {"[D /Ports [A [D /Name 'X3' /ID '3' ] ] ]", "Ports entry 0 has no integer 'ID'"},
      {"[D /Ports [A [D /Name 'X3' /ID 3.0 ] ] ]", "Ports entry 0 has no integer 'ID'"},
  };
  dir.Tree("GOOD_T_V1S0", "[D /DriveInfo [D /Ports [A [D /Name 'X1' /ID 1 ] ] /Motors [A [D /Name 'M1' /ID 1 ] ] ] ]");
  for (const Case& c : cases) {
    sink.lines.clear();
    dir.Tree("BAD_T_V1S0", std::string("[D /DriveInfo ") + c.driveInfo + " ]");
    StartOn({"ModuleService", "DriveService"}, {"BAD", "GOOD"});
    EXPECT_EQ(Drive().State(), ssStarted) << c.driveInfo;
    EXPECT_EQ(Entries(), "X1=1 | M1=1") << c.driveInfo;
    EXPECT_TRUE(sink.Has(std::string("***ERROR: drive service: DriveInfo of module 'BAD_T_V1S0' ignored (") +
                         c.error + ")"))
        << c.driveInfo;
  }
}

TEST_F(DriveServiceTest, ASecondPortOrMotorOfTheSameNameOrIDIsKeptAndWarnedOf) {
  dir.Tree("A_T_V1S0", "[D /DriveInfo [D /Ports [A [D /Name 'X1' /ID 1 ] ] /Motors [A [D /Name 'M1' /ID 1 ] ] ] ]");
  dir.Tree("B_T_V1S0",
           "[D /DriveInfo [D /Ports [A [D /Name 'X1' /ID 5 ] [D /Name 'X6' /ID 1 ] [D /Name 'X7' /ID 7 ] ] "
           "/Motors [A [D /Name 'M1' /ID 1 ] ] ] ]");
  StartOn({"ModuleService", "DriveService"}, {"A", "B"});
  ASSERT_EQ(Drive().State(), ssStarted);
  EXPECT_EQ(Entries(), "X1=1 X1=5 X6=1 X7=7 | M1=1 M1=1") << "indexes stay as the modules give them";
  EXPECT_EQ(Drive().IndexOfPortName("X1"), 0);
  EXPECT_EQ(Drive().IndexOfPortID(1), 0);
  const auto warned = [&](const std::string& entry, const std::string& same) {
    return sink.Has("***WARNING: drive service: " + entry + " of module 'B_T_V1S0' has the " + same +
                    " of one before it; lookups find the first");
  };
  EXPECT_TRUE(warned("port 'X1' (ID 5)", "name"));
  EXPECT_TRUE(warned("port 'X6' (ID 1)", "ID"));
  EXPECT_TRUE(warned("motor 'M1' (ID 1)", "name and ID"));
  EXPECT_FALSE(sink.Has("'X7'"));
}

TEST_F(DriveServiceTest, WaitsForTheModuleServiceWithoutStallingTheDevice) {
  // Listed first, it finds the module service not yet started: the device's
  // next pass brings it up, where a wait would have stalled the login.
  dir.Tree("A_T_V1S0", "[D /DriveInfo [D /Ports [A [D /Name 'X1' /ID 1 ] ] ] ]");
  TDevice& device = StartOn({"DriveService", "ModuleService"}, {"A"});
  EXPECT_EQ(device.State(), dsStarted);
  EXPECT_EQ(Drive().State(), ssStarted);
  EXPECT_EQ(Entries(), "X1=1 |");

  // While the drive is still being read, the modules are not to be trusted.
  bool wait = false;
  Drive().ShutDown(wait);
  Modules().SetState(ssStarting);
  Drive().Startup(wait);
  EXPECT_EQ(Drive().State(), ssStarting);
  EXPECT_FALSE(wait);
  EXPECT_EQ(Entries(), "|");
  Modules().SetState(ssError);
  Drive().Startup(wait);
  EXPECT_EQ(Drive().State(), ssError);
  EXPECT_TRUE(sink.Has("***ERROR: couldn't start drive service: module service failed"));
}

TEST_F(DriveServiceTest, WithoutAModuleServiceItFailsAlone) {
  TDevice& device = MakeDeviceWith("Offline", {"DriveService"});
  EXPECT_EQ(Drive().State(), ssError);
  EXPECT_EQ(device.State(), dsStarted) << "an optional service";
  EXPECT_TRUE(sink.Has("***ERROR: couldn't start drive service: module service not found"));
}

}  // namespace
