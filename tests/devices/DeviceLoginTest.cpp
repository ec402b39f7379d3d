// The main task logging in a real device: automatic login, a failing required
// service, a failing optional one, and logout.
#include "tests/app/MainFormFixture.h"
#include "tests/devices/DeviceTestKit.h"

namespace {

using devtest::Log;
using devtest::TTestService;
using Names = std::vector<std::string>;

class DeviceLoginTest : public MainFormFixture {
 protected:
  void SetUp() override {
    MainFormFixture::SetUp();
    Log().calls.clear();
  }
  void TearDown() override {
    devices.reset();  // its tasks live on the form's scheduler
    MainFormFixture::TearDown();
  }

  // Start-up's configuration with automatic login to profile "Test" made of
  // these test services.
  void Configure(const std::vector<std::pair<std::string, std::string>>& services) {
    std::string tree = devtest::RegistryText(services);
    tree.pop_back();  // the closing "]": the directories start-up needs follow
    tree += " /ViewInfo [D ] /AUTOLOGIN [D /Auto #1 /Profile 'Test' /ComPort 'COM2' ] /COMMUNICATION [D ] "
            "/Login [D /Profiles [D ] /DevicePort [D ] /DeviceType [D ] ] ]";
    UseConfiguration(tree);
  }

  // Runs the program headless until the main task is idle again; the device
  // manager is made as start-up will make it.
  int RunLogin() {
    Create({"-NoForm", "-NoAuto"});
    return Run(3000, [this] {
      devices = std::make_unique<TDeviceManager>(form->ProgramRegistry(), form->MainScheduler());
      devices->RegisterDeviceService<TTestService>("TestService");
      form->SetDeviceManager(devices.get());
    });
  }

  // The loop has ended; what the device tasks still have to do runs here.
  void Settle() {
    devtest::Pump(form->MainScheduler());
  }

  std::unique_ptr<TDeviceManager> devices;
};

TEST_F(DeviceLoginTest, AutomaticLoginBringsTheDeviceToStarted) {
  Configure({{"TalkService", "steps"}, {"ModuleService", "after:TalkService"}, {"Osci", "start"}});
  EXPECT_EQ(RunLogin(), 0);
  ASSERT_TRUE(devices->HasDevice("Box1"));
  TDevice& box = devices->GetDevice("Box1");
  EXPECT_EQ(box.State(), dsStarted);
  EXPECT_EQ(box.ModelItem().Caption(), "Box1 on COM2");
  EXPECT_EQ(box.GetProperty("PortName"), "COM2");
  EXPECT_EQ(box.GetProperty("UserName"), "USER");
  for (int i = 0; i < box.ServiceCount(); ++i) EXPECT_EQ(box.ServiceAt(i).State(), ssStarted);
  EXPECT_EQ(form->CurrentDevice(), nullptr);
  EXPECT_EQ(form->MainState(), msIdle);
}

TEST_F(DeviceLoginTest, AFailingRequiredServiceLeavesNoDeviceBehind) {
  Configure({{"Unit", "start"}, {"TalkService", "fail"}, {"ModuleService", "start"}});
  EXPECT_EQ(RunLogin(), 0);
  Settle();
  EXPECT_FALSE(devices->HasDevice("Box1"));
  EXPECT_EQ(devices->Model().Root().ChildCount(), 0);
  // The started service was shut down; every service was freed.
  EXPECT_EQ(Log().Count("ShutDown Unit"), 1);
  EXPECT_EQ(Log().Count("Startup ModuleService"), 0);
  for (const char* name : {"Unit", "TalkService", "ModuleService"}) EXPECT_EQ(Log().Count(std::string("Free ") + name), 1);
}

TEST_F(DeviceLoginTest, AFailingOptionalServiceLeavesTheDeviceStarted) {
  Configure({{"TalkService", "start"}, {"Osci", "fail"}, {"ModuleService", "start"}});
  EXPECT_EQ(RunLogin(), 0);
  ASSERT_TRUE(devices->HasDevice("Box1"));
  EXPECT_EQ(devices->GetDevice("Box1").State(), dsStarted);
  EXPECT_TRUE(HasDebugLine("[0002] ***ERROR: Service Osci not started!"));
}

TEST_F(DeviceLoginTest, LogoutShutsTheServicesDownBackwardsAndRemovesTheDevice) {
  Configure({{"TalkService", "start"}, {"ModuleService", "start"}, {"Osci", "start"}});
  EXPECT_EQ(RunLogin(), 0);
  ASSERT_TRUE(devices->HasDevice("Box1"));
  Log().calls.clear();
  bool removed = false;
  devices->LogOut(devices->GetDevice("Box1"), [&] { removed = true; });
  Settle();
  EXPECT_TRUE(removed);
  EXPECT_EQ(Log().calls, (Names{"ShutDown Osci", "ShutDown ModuleService", "ShutDown TalkService", "Free Osci",
                                "Free ModuleService", "Free TalkService"}));
  EXPECT_FALSE(devices->HasDevice("Box1"));
  // The tree lets go of the device's item at its next refresh.
  Settle();
  EXPECT_EQ(devices->Model().Root().ChildCount(), 0);
}

}  // namespace
