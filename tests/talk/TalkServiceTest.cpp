// The talk service as its device's service: properties in, state out, and
// the talk interface factory that finds it by the device's name.
#include <gtest/gtest.h>

#include "app/log/DebugManager.h"
#include "app/registry/ObjectRegistry.h"
#include "app/registry/ProgramRegistry.h"
#include "devices/DeviceManager.h"
#include "devices/DeviceMessages.h"
#include "script/ObjectText.h"
#include "script/RefObj.h"
#include "script/SLDictionary.h"
#include "script/StorageManager.h"
#include "talk/HexField.h"
#include "talk/TalkInterfaceFactory.h"
#include "talk/TalkService.h"
#include "tests/talk/TalkLoopKit.h"

namespace {

// Each test builds its own registry and device manager in Start. Device startup is driven by
// stepping the kit's scheduler, and `server` stands in for the talk server's control queue, where
// Control answers by hand.
class TalkServiceOfDevice : public ::testing::Test, public TalkLoopKit {
 protected:
  void SetUp() override {
    // Messages the devices show go to the sink and are kept in `shown` for the tests to compare.
    SetProgramDebugManager(&debug);
    devices::SetMessageSink([this](std::string_view text) { shown.emplace_back(text); });
  }
  void TearDown() override {
    // The manager is destroyed before the registry it was built on, and only then are the debug
    // manager and sink unhooked.
    manager.reset();
    registry.reset();
    devices::SetMessageSink(nullptr);
    SetProgramDebugManager(nullptr);
  }
  TDevice& Start(const std::string& deviceType, const std::string& devVars) {
    registry = std::make_unique<TProgramRegistry>(storage);
    // Builds one "Drive" profile with the given type and DevVars, whose single service uses the
    // Talk service profile.
    const std::string text = "[D /Devices [D /Profiles [D /Drive [D /DeviceType '" + deviceType + "' /DevVars [D " +
                             devVars +
                             " ] /Services [A [D /Name 'TalkService' /Profile 'ServiceProfiles\\Talk' ] ] ] ] ] "
                             "/ServiceProfiles [D /Talk [D /Name 'TalkService' ] ] ]";
    TSLRef<TSLObject> parsed(TSLObjectText().TextToObject(text));
    auto* tree = dynamic_cast<TSLDictionary*>(parsed.get());
    // Each top-level entry of the parsed dictionary is stored under its own name in the registry
    // root.
    for (int i = 0; i < tree->GetCount(); ++i)
      registry->Root()->SetObjWithName(tree->GetNameAtIndex(i), tree->GetObjAtIndex(i));
    slruntime::RefObjManager().DrainPool();
    manager = std::make_unique<TDeviceManager>(*registry, mainScheduler);
    manager->RegisterDeviceService<TBasicTalkService>("TalkService");
    TDevice& device = manager->CreateDevice("Box1", "Drive");
    device.CreateServices();
    // The callback runs when startup ends, whether it succeeded or failed, so tests wait for
    // startups == 1 in both cases.
    device.StartupServices([this](IDevice&) { ++startups; });
    return device;
  }
  // Answers the next control request with `reply`; its body.
  std::string Control(const std::string& reply) {
    TMxMessage* request = nullptr;
    PumpUntil([&] { return (request = server.control.GetMessage()) != nullptr; }, 2000);
    if (request == nullptr) return "<none>";
    const std::string body = request->GetString();
    TMxMessage* answer = MxGetMessage();
    answer->SetReplyAddress(*request);
    // The reply repeats the request's command, the text before the first tab:
    // "OpenDevice\tCOM3\t5" answered with "OK\t3" gives "OpenDevice\tOK\t3".
    answer->SetString(body.substr(0, body.find('\t')) + "\t" + reply);
    MxPutMessage(request);
    server.control.SendMessage(answer);
    return body;
  }

  FakeTalkServer server{client};
  TDebugManager debug;
  TStorageManager storage{"/tmp/"};
  std::unique_ptr<TProgramRegistry> registry;
  std::unique_ptr<TDeviceManager> manager;
  std::vector<std::string> shown;
  int startups = 0;
};

TEST_F(TalkServiceOfDevice, StartsWithTheDevicesPortAndServesTheFactory) {
  TDevice& device = Start("Online", "/PortName 'COM3' /LoginData '030202FF'");
  // The port comes from DevVars, followed by 5.
  EXPECT_EQ(Control("OK\t3"), "OpenDevice\tCOM3\t5");
  ASSERT_TRUE(PumpUntil([&] { return startups == 1; }));
  EXPECT_EQ(device.State(), dsStarted);
  auto& talk = dynamic_cast<TBasicTalkService&>(device.GetService("TalkService"));
  EXPECT_EQ(talk.State(), ssStarted);
  EXPECT_TRUE(talk.Online());
  EXPECT_EQ(talk.GetProperty("FlashBaseAddr"), "0");
  EXPECT_EQ(talk.GetProperty("ServiceStatus"), "Started");
  EXPECT_THROW(talk.Kill(), Exception);

  TTalkInterfaceFactoryImplementation factory(*manager, &client);
  TObjectRegistryManager objects;
  RegisterTalkInterfaceFactory(objects, factory);
  ASSERT_NE(objects.Find("TalkInterfaceFactory"), nullptr);
  EXPECT_EQ(objects.Find("TalkInterfaceFactory")->Object, &factory);
  // Device "Box1" is found as "box1", while "Box2" names no device and throws.
  auto ti = factory.CreateInterface("box1");
  auto& impl = dynamic_cast<TTalkInterfaceImplementation&>(*ti);
  EXPECT_EQ(&impl.Talk(), &talk.Patterns);
  factory.DestroyInterface(std::move(ti));
  EXPECT_THROW(factory.CreateInterface("Box2"), Exception);
}

TEST_F(TalkServiceOfDevice, AFailedOpeningStopsTheDeviceStartup) {
  TDevice& device = Start("Online", "/PortName 'COM9'");
  Control("ERROR\tTalkServer: port COM9 is unknown");
  ASSERT_TRUE(PumpUntil([&] { return startups == 1; }));
  EXPECT_EQ(device.State(), dsError);
  EXPECT_EQ(device.GetService("TalkService").State(), ssError);
  // The error text of the reply reaches the user through the message sink.
  EXPECT_EQ(shown, std::vector<std::string>{"TalkServer: port COM9 is unknown"});
}

TEST_F(TalkServiceOfDevice, AnOfflineDeviceNeedsNoPort) {
  TDevice& device = Start("Offline", "");
  ASSERT_TRUE(PumpUntil([&] { return startups == 1; }));
  EXPECT_EQ(device.State(), dsStarted);
  // An offline device starts without sending any control request.
  EXPECT_EQ(server.control.Count(), 0u);
}

}  // namespace
