/*
 * Tests the device manager: its error texts, how it creates, lists, finds and removes devices, and
 * how device properties come from the registry profile and from SetProperty. It also covers how a
 * device builds its services from the profile's service entries. Device, service and property
 * names are matched regardless of case. Each test builds a manager from a registry text through
 * the fixture and reads failures from raised texts or the log sink.
 */
#include "app/model/ModelItem.h"
#include "tests/devices/DeviceTestKit.h"

namespace {

using namespace devtest;

class DeviceManagerTest : public DeviceFixture {};

// One device "Box1" exists first, so the duplicate check with "BOX1" and the missing-service
// lookup on "box1" hit a real device. No case adds a device, so the count stays 1.
TEST_F(DeviceManagerTest, ManagerErrorsNameTheClassAndTheOperation) {
  TDeviceManager& m = Make(RegistryText({{"TalkService", "start"}}));
  m.CreateDevice("Box1", "Test");
  const struct {
    std::function<void()> call;
    const char* error;
  } cases[] = {
      {[&] { m.RegisterDeviceService<TTestService>("testservice"); },
       "TDeviceManager.RegisterDeviceService: service with name 'testservice' already registered"},
      {[&] { m.GetServiceClass("Nope"); }, "TDeviceManager.GetServiceClass: a service with name 'Nope' ist not registered"},
      {[&] { m.CreateDevice("BOX1", "Test"); }, "TDeviceManager.CreateDevice: device with name 'BOX1' already exists"},
      {[&] { m.CreateDevice("Box2", "Other"); }, "TDeviceManager.CreateDevice: profile with name 'Other' doesn't exist"},
      {[&] { m.GetDevice("Box9"); }, "TDeviceManager.GetDevice: device with name 'Box9' not found"},
      {[&] { m.GetDeviceAtIndex(1); }, "TDeviceManager.GetDeviceAtIndex: index out of bounds"},
      {[&] { m.GetDeviceAtIndex(-1); }, "TDeviceManager.GetDeviceAtIndex: index out of bounds"},
      {[&] { m.GetDeviceService("box1", "ModuleService"); }, "TDevice.GetService: service with name 'ModuleService' not found"},
  };
  for (const auto& c : cases) EXPECT_EQ(RaisedText(c.call), c.error);
  EXPECT_EQ(m.DeviceCount(), 1);
}

// The registry has a Devices directory but no Profiles under it, so CreateDevice raises and
// creates nothing.
TEST_F(DeviceManagerTest, MissingProfilesDirectoryIsReported) {
  TDeviceManager& m = Make("[D /Devices [D ] ]");
  EXPECT_EQ(RaisedText([&] { m.CreateDevice("Box1", "Test"); }),
            "TDeviceManager.CreateDevice: no device profiles defined in registry");
  EXPECT_EQ(m.DeviceCount(), 0);
}

// A non-string DevVars entry raises while the device is created, leaving no listed device and no
// tree node.
TEST_F(DeviceManagerTest, AProfileWithANonStringDevVarMakesNoDevice) {
  TDeviceManager& m = Make(RegistryText({}, "/Address 3"));
  EXPECT_EQ(RaisedText([&] { m.CreateDevice("Box1", "Test"); }),
            "TDevice.Create: \"DevVars\": entry 'Address' is not a string");
  EXPECT_EQ(m.DeviceCount(), 0);
  EXPECT_EQ(m.Model().Root().ChildCount(), 0);
}

// Box2 is made first, yet the device list orders by name regardless of case, so box1 is index 0.
// The project root's children keep creation order, so box1's node is child 1.
TEST_F(DeviceManagerTest, DevicesAreListedByNameAndShownUnderTheProjectRoot) {
  TDeviceManager& m = Make(RegistryText({{"TalkService", "start"}}, "/PortName 'COM3' /LoginData 'x'", "Offline"));
  m.CreateDevice("Box2", "Test");
  TDevice& first = m.CreateDevice("box1", "Test");
  EXPECT_EQ(m.DeviceNames(), (std::vector<std::string>{"box1", "Box2"}));
  EXPECT_EQ(&m.GetDeviceAtIndex(0), &first);
  EXPECT_TRUE(m.HasDevice("BOX2"));
  EXPECT_EQ(m.Model().Root().Caption(), "Project");
  EXPECT_EQ(m.Model().Root().ImageIndex(), 13);
  ASSERT_EQ(m.Model().Root().ChildCount(), 2);
  TModelItem& item = m.Model().Root().GetChild(1);
  EXPECT_EQ(&item, &first.ModelItem());
  EXPECT_EQ(item.Caption(), "box1");
  EXPECT_EQ(item.ImageIndex(), 87);
  EXPECT_EQ(item.Data().As<TDevice>(), &first);
  // The tree asks the device for its properties; DevVars became properties.
  EXPECT_EQ(item.LookupProperty("PortName"), "COM3");
  EXPECT_EQ(item.LookupProperty("DeviceName"), "box1");

  // Removal takes away both the list entry and the tree node.
  m.RemoveDevice(first);
  EXPECT_FALSE(m.HasDevice("box1"));
  EXPECT_EQ(m.Model().Root().ChildCount(), 1);
  m.RemoveDevice(first);  // no longer listed: ignored
  EXPECT_EQ(m.DeviceCount(), 1);
}

// The profile's type text "Archive" gives dtArchive. Properties never set fall back to the device:
// status "Stopped", an empty user. SetProperty keys ignore case, so the second call replaces the
// first and one entry remains.
TEST_F(DeviceManagerTest, DevicePropertiesPreferWhatWasSetOverTheProfile) {
  TDeviceManager& m = Make(RegistryText({}, "", "Archive"));
  TDevice& d = m.CreateDevice("Box1", "Test");
  EXPECT_EQ(d.DeviceType(), dtArchive);
  EXPECT_EQ(d.GetProperty("DeviceType"), "Archive");
  EXPECT_EQ(d.GetProperty("DeviceStatus"), "Stopped");
  EXPECT_EQ(d.GetProperty("UserName"), "");
  d.SetProperty("DeviceType", "TVK-SIM");
  d.SetProperty("devicetype", "Online");  // replaces, whatever the case
  EXPECT_EQ(d.GetProperty("DeviceType"), "Online");
  EXPECT_EQ(d.Properties()->GetCount(), 1);
  d.SetTreeCaption("Box1 on COM1");
  EXPECT_EQ(d.ModelItem().Caption(), "Box1 on COM1");
}

// A device type text with no known match reads back as "Unknown".
TEST_F(DeviceManagerTest, UnknownDeviceTypeTextsGiveUnknown) {
  TDeviceManager& m = Make(RegistryText({}, "", "Remote"));
  EXPECT_EQ(m.CreateDevice("Box1", "Test").GetProperty("DeviceType"), "Unknown");
}

// Services are set up in the profile's order and looked up by device and service name regardless
// of case. A service's properties combine its status, its own name, its device's name and its
// config values such as Mode. An unknown key gives an empty string, and a second service of the
// same name raises.
TEST_F(DeviceManagerTest, ServicesAreMadeFromTheProfileAndFindEachOtherByName) {
  TDeviceManager& m = Make(RegistryText({{"TalkService", "start"}, {"ModuleService", "steps"}}));
  TDevice& d = m.CreateDevice("Box1", "Test");
  d.CreateServices();
  ASSERT_EQ(d.ServiceCount(), 2);
  EXPECT_EQ(Calls("Setup "), (std::vector<std::string>{"TalkService", "ModuleService"}));
  TDeviceService& module = m.GetDeviceService("box1", "moduleservice");
  EXPECT_EQ(&module, &d.ServiceAt(1));
  EXPECT_EQ(&module.Device(), &d);
  EXPECT_TRUE(m.HasDeviceService("Box1", "TalkService"));
  EXPECT_FALSE(m.HasDeviceService("Box1", "OsciService"));
  EXPECT_FALSE(m.HasDeviceService("Box7", "TalkService"));
  EXPECT_EQ(module.GetProperty("ServiceStatus"), "Stopped");
  EXPECT_EQ(module.GetProperty("ServiceName"), "ModuleService");
  EXPECT_EQ(module.GetProperty("DeviceName"), "Box1");
  EXPECT_EQ(module.GetProperty("Mode"), "steps");  // the service's own first
  EXPECT_EQ(module.GetProperty("Other"), "");
  EXPECT_EQ(RaisedText([&] { d.CreateService("TalkService", module.Config()); }),
            "TDevice.CreateService: device 'Box1' has already a service with name 'TalkService'");
}

// A's profile path names a missing entry, B's profile names an unregistered class, C has no
// Profile key, and D is valid. Each failure is logged and skipped, so only D is made.
TEST_F(DeviceManagerTest, ABadServiceEntryIsLoggedAndTheNextOneIsMade) {
  TDeviceManager& m = Make(
      "[D /Devices [D /Profiles [D /Test [D /Services [A "
      "[D /Name 'A' /Profile 'ServiceProfiles\\Missing' ] "
      "[D /Name 'B' /Profile 'ServiceProfiles\\Unknown' ] "
      "[D /Name 'C' ] "
      "[D /Name 'D' /Profile 'ServiceProfiles\\D' ] ] ] ] ] "
      "/ServiceProfiles [D /Unknown [D /Name 'FancyService' ] /D [D /Name 'TestService' /Mode 'start' ] ] ]");
  TDevice& d = m.CreateDevice("Box1", "Test");
  d.CreateServices();
  ASSERT_EQ(d.ServiceCount(), 1);
  EXPECT_EQ(d.ServiceAt(0).Name(), "D");
  EXPECT_TRUE(sink.Has("***ERROR: TSLDictionary error: no object named Missing"));
  EXPECT_TRUE(sink.Has("***ERROR: TDeviceManager.GetServiceClass: a service with name 'FancyService' ist not registered"));
  EXPECT_TRUE(sink.Has("***ERROR: TSLDictionary error: no object named Profile"));
}

// The services are freed in reverse of their creation order. The final Pump runs whatever the
// removal left on the scheduler.
TEST_F(DeviceManagerTest, RemovingAFreshDeviceFreesItsServices) {
  TDeviceManager& m = Make(RegistryText({{"TalkService", "start"}, {"ModuleService", "start"}}));
  TDevice& d = m.CreateDevice("Box1", "Test");
  d.CreateServices();
  m.RemoveDevice(d);
  EXPECT_EQ(Calls("Free "), (std::vector<std::string>{"ModuleService", "TalkService"}));
  EXPECT_EQ(m.DeviceCount(), 0);
  Pump();
}

}  // namespace
