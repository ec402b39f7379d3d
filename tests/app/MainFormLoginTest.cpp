/*
 * Exercises drive login through the main form, using fakes for the device manager, each device and
 * the login dialog. A fake device records the properties and caption the form sets. It holds the
 * start-up callback until the test calls Finish, which plays the part of the device's own task.
 * Each test drives the loop through deferred actions, so every step runs on the main thread in the
 * order posted.
 */
#include <map>

#include "runtime/Exception.h"
#include "tests/app/MainFormFixture.h"

namespace {

struct FakeDevice : IDevice {
  void SetProperty(const std::string& n, const std::string& v) override { properties[n] = v; }
  std::string GetProperty(const std::string& n) const override {
    const auto it = properties.find(n);
    return it == properties.end() ? "" : it->second;
  }
  void SetTreeCaption(const std::string& c) override { caption = c; }
  void CreateServices() override { servicesCreated = true; }
  // The callback is kept rather than called, so the form stays waiting on the device until Finish.
  void StartupServices(std::function<void(IDevice&)> done) override {
    state = dsStarting;
    onDone = std::move(done);
  }
  uint8_t State() const override { return state; }
  // What the device's own task does when its services are up (or failed).
  void Finish(uint8_t endState) {
    state = endState;
    onDone(*this);
  }
  std::map<std::string, std::string> properties;
  std::string caption;
  bool servicesCreated = false;
  uint8_t state = dsStopped;
  std::function<void(IDevice&)> onDone;
};

struct FakeDeviceManager : IDeviceManager {
  IDevice& CreateDevice(const std::string& name, const std::string& profile) override {
    // A duplicate name throws; the creation-failure test depends on this.
    if (devices.count(name)) throw Exception("TDeviceManager.CreateDevice: device with name '" + name + "' already exists");
    profiles[name] = profile;
    return *(devices[name] = std::make_unique<FakeDevice>());
  }
  // A device that is not found is ignored.
  void RemoveDevice(IDevice& device) override {
    for (auto it = devices.begin(); it != devices.end(); ++it)
      if (it->second.get() == &device) {
        devices.erase(it);
        return;
      }
  }
  std::vector<std::string> DeviceNames() const override {
    std::vector<std::string> names;
    for (const auto& [name, d] : devices) names.push_back(name);
    return names;
  }
  // Looks up without inserting: operator[] runs only after count has found the name.
  FakeDevice* Find(const std::string& name) { return devices.count(name) ? devices[name].get() : nullptr; }
  std::map<std::string, std::unique_ptr<FakeDevice>> devices;
  std::map<std::string, std::string> profiles;
};

struct FakeLoginDialog : ILoginDialog {
  // Fills the choice as a user would, records the name the form proposed, and returns answer. The
  // test sets port and password.
  bool Execute(TLoginChoice& c) override {
    ++shown;
    proposed = c.internalName;
    c.displayName = "Drive A";
    c.profileName = "Drive on serial line";
    c.portName = port;
    c.deviceTypeName = "Online";
    c.dravoneth = "V3";
    c.password = password;
    return answer;
  }
  int shown = 0;
  std::string proposed, port = "COM1", password;
  bool answer = true;
};

class MainFormLogin : public MainFormFixture {
 protected:
  TMainForm& CreateWithDevices(std::vector<std::string> args) {
    TMainForm& f = Create(std::move(args));
    f.SetDeviceManager(&devices);
    f.SetLoginDialog(&dialog);
    return f;
  }
  FakeDeviceManager devices;
  FakeLoginDialog dialog;
};

TEST_F(MainFormLogin, AutomaticLoginWaitsForTheServicesAndKeepsAStartedDevice) {
  CreateWithDevices({"-NoForm", "-NoAuto"});
  // The configuration is stored after Create but before Run, since FormCreate inside Run is what
  // reads it.
  UseConfiguration(MinimalConfiguration("", "/Auto #1 /Profile 'Drive on serial line' /ComPort 'COM2'"));
  bool waitedForDevice = false;
  const int status = Run(3000, [&] {
    form->DeferAction([&] {
      FakeDevice* box = devices.Find("Box1");
      ASSERT_NE(box, nullptr);
      // Checked before the device finishes: the form must be waiting on it and not closing.
      waitedForDevice = form->MainState() == msWaitDevice && !form->Closing();
      box->Finish(dsStarted);
    });
  });
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(waitedForDevice);
  FakeDevice* box = devices.Find("Box1");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(devices.profiles["Box1"], "Drive on serial line");
  EXPECT_EQ(box->caption, "Box1 on COM2");
  EXPECT_EQ(box->GetProperty("UserName"), "USER");
  EXPECT_TRUE(box->servicesCreated);
  // The started device stays in the manager, though the form no longer holds it as current.
  EXPECT_EQ(form->CurrentDevice(), nullptr);
}

TEST_F(MainFormLogin, DeviceWhoseStartUpFailsIsRemoved) {
  CreateWithDevices({"-NoForm", "-NoAuto"});
  UseConfiguration(MinimalConfiguration("", "/Auto #1 /Profile 'Drive on serial line'"));
  std::string caption;
  EXPECT_EQ(Run(3000, [&] {
              form->DeferAction([&] {
                // Read before Finish. A device being started without a port shows as offline.
                caption = devices.Find("Box1")->caption;
                devices.Find("Box1")->Finish(dsError);
              });
            }),
            0);
  EXPECT_EQ(caption, "Box1 offline");
  // The device whose start-up failed was removed from the manager.
  EXPECT_TRUE(devices.devices.empty());
}

TEST_F(MainFormLogin, DialogLoginProposesTheNextFreeNameAndSetsTheUserLevel) {
  // With BOX1, BOX2 and BOX4 taken, the count plus one is 4, which is taken, so the name proposed
  // is BOX5.
  for (const char* name : {"BOX1", "BOX2", "BOX4"}) devices.CreateDevice(name, "p");
  // The empty port makes the caption end in "offline", and this password gives the DEVELOPER level
  // checked below.
  dialog.password = "drivedev";
  dialog.port = "";
  CreateWithDevices({"-NoAuto"});
  shell.hasWindows = true;
  const int status = Run(3000, [&] {
    form->DeferAction([&] { form->RequestLogin(); });
    form->DeferAction([] {});  // the main task, released just now, takes its turn after this
    form->DeferAction([&] {
      form->RequestLogin();  // not idle any more: ignored
      devices.Find("BOX5")->Finish(dsStarted);
    });
    form->DeferAction([&] { form->UnregisterWindow(*shell.windows.at(0)); });
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(dialog.shown, 1);
  EXPECT_EQ(dialog.proposed, "BOX5");
  FakeDevice* box = devices.Find("BOX5");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->caption, "Drive A offline");
  EXPECT_EQ(box->GetProperty("UserName"), "DEVELOPER");
  EXPECT_EQ(box->GetProperty("DeviceType"), "Online");
  EXPECT_EQ(box->GetProperty("DefaultDravoneth"), "V3");
}

TEST_F(MainFormLogin, FailedCreationIsLoggedAndTheMainTaskGoesIdle) {
  // Box1 already exists before the form starts, so the automatic login's CreateDevice throws.
  devices.CreateDevice("Box1", "p");
  CreateWithDevices({"-NoForm", "-NoAuto"});
  UseConfiguration(MinimalConfiguration("", "/Auto #1 /Profile 'Drive on serial line'"));
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(HasDebugLine("[0002] ***ERROR: TDeviceManager.CreateDevice: device with name 'Box1' already exists"));
  // After the failure the main task goes idle and the headless form closes normally.
  EXPECT_EQ(form->MainState(), msIdle);
}

TEST_F(MainFormLogin, ModuleRequestLogsInWithItsPortAndProfile) {
  CreateWithDevices({"-NoAuto"});
  const int status = Run(3000, [&] {
    // The module's port and profile are used for the device, and the name follows the BOX
    // numbering.
    form->DeferAction([&] { form->RequestModuleDevice("COM3", "ZulkOnline"); });
    form->DeferAction([] {});
    form->DeferAction([&] { devices.Find("BOX1")->Finish(dsStarted); });
    form->DeferAction([&] { form->UnregisterWindow(*shell.windows.at(0)); });
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(devices.profiles["BOX1"], "ZulkOnline");
  EXPECT_EQ(devices.Find("BOX1")->GetProperty("PortName"), "COM3");
  EXPECT_EQ(devices.Find("BOX1")->GetProperty("UserName"), "USER");
}

}  // namespace
