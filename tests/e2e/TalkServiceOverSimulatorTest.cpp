// A device whose talk service logs in to the simulated drive through the
// program's talk server, and is logged out again.
#include <gtest/gtest.h>

#include "app/log/DebugManager.h"
#include "app/registry/ProgramRegistry.h"
#include "devices/DeviceManager.h"
#include "script/ObjectText.h"
#include "script/RefObj.h"
#include "script/SLDictionary.h"
#include "script/StorageManager.h"
#include "talk/TalkInterfaceFactory.h"
#include "talk/TalkService.h"
#include "tests/e2e/TalkClientSimKit.h"

namespace {

// The device takes COM1 over from the kit's connection and starts its talk service through the
// device manager. It is then used through the interface factory and shut down again.
TEST(TalkServiceOnDrive, ADeviceLogsInAndOut) {
  TalkClientOverSimulator kit;
  ASSERT_TRUE(kit.sim.Ready()) << kit.sim.Stderr();
  // The port is the device's from here on.
  bool wait = false;
  // Stopping the kit's connection frees COM1, and waiting for state 0 lets that finish before the
  // device opens the port.
  kit.connection.StopConnection(wait);
  ASSERT_TRUE(kit.PumpUntil([&] { return kit.connection.ConnectionState() == 0; }));
  TDebugManager debug;
  SetProgramDebugManager(&debug);
  TStorageManager storage{"/tmp/"};
  auto registry = std::make_unique<TProgramRegistry>(storage);
  // In the registry tree, profile Drive is of type Online on COM1 and has one TalkService whose
  // profile is ServiceProfiles\Talk.
  TSLRef<TSLObject> parsed(TSLObjectText().TextToObject(
      "[D /Devices [D /Profiles [D /Drive [D /DeviceType 'Online' /DevVars [D /PortName 'COM1' ] "
      "/Services [A [D /Name 'TalkService' /Profile 'ServiceProfiles\\Talk' ] ] ] ] ] "
      "/ServiceProfiles [D /Talk [D /Name 'TalkService' ] ] ]"));
  auto* tree = dynamic_cast<TSLDictionary*>(parsed.get());
  for (int i = 0; i < tree->GetCount(); ++i)
    registry->Root()->SetObjWithName(tree->GetNameAtIndex(i), tree->GetObjAtIndex(i));
  slruntime::RefObjManager().DrainPool();
  {
    // The manager lives only in this scope, so it and its device are destroyed before the debug
    // manager is unset.
    TDeviceManager manager(*registry, kit.mainScheduler);
    manager.RegisterDeviceService<TBasicTalkService>("TalkService");
    TDevice& device = manager.CreateDevice("Box1", "Drive");
    device.CreateServices();
    int calls = 0;
    device.StartupServices([&](IDevice&) { ++calls; });
    ASSERT_TRUE(kit.PumpUntil([&] { return calls == 1; }, 8000));
    ASSERT_EQ(device.State(), dsStarted)
        << dynamic_cast<TTalkService&>(device.GetService("TalkService")).ErrorText();
    auto& talk = dynamic_cast<TBasicTalkService&>(device.GetService("TalkService"));
    // Properties come back as decimal text: 258 is 0x0102 and 65536 is 0x010000, the default
    // drive's values.
    EXPECT_EQ(talk.GetProperty("DeviceType"), "258");
    EXPECT_EQ(talk.GetProperty("FlashBaseAddr"), "65536");
    EXPECT_EQ(talk.Description().Name(), "TVK-SIM");

    // Through the factory, as a script would.
    TTalkInterfaceFactoryImplementation factory(manager, &kit.client);
    auto ti = factory.CreateInterface("Box1");
    bool done = false;
    ti->OnDone = [&](TTalkInterface&) { done = true; };
    ti->ReadMemory(0x1000);
    ASSERT_TRUE(kit.PumpUntil([&] { return done; }, 5000));
    EXPECT_EQ(ti->Error, 0);
    EXPECT_EQ(ti->Value, 0xBEEFu);
    // The interface is dropped before the services shut down.
    ti.reset();

    // calls counts both callbacks, so a count of 2 means the shutdown finished.
    device.ShutDownServices([&](IDevice&) { ++calls; });
    ASSERT_TRUE(kit.PumpUntil([&] { return calls == 2; }, 8000));
    EXPECT_EQ(device.State(), dsStopped);
    EXPECT_FALSE(talk.Opened());
  }
  SetProgramDebugManager(nullptr);
}

}  // namespace
