/*
 * Tests the pass-based start-up and shut-down of a device's services on the fixture's scheduler.
 * Each pass calls every unfinished service once, in profile order for start-up and backwards for
 * shut-down. A service may start, wait, need more passes or fail. A failing TalkService or
 * ModuleService ends start-up with the device in error, while other services only fall into error
 * themselves; Done() builds a callback that counts finished runs.
 */
#include "tests/devices/DeviceTestKit.h"

namespace {

using namespace devtest;

using Names = std::vector<std::string>;

class DeviceStartupTest : public DeviceFixture {
 protected:
  int done = 0;
  std::function<void(IDevice&)> Done() {
    return [this](IDevice&) { ++done; };
  }
};

TEST_F(DeviceStartupTest, AServiceThatWaitsForALaterOneStartsInTheNextPass) {
  Make(RegistryText({{"A", "start"}, {"B", "after:C"}, {"C", "start"}}));
  TDevice& d = StartDevice(Done());
  EXPECT_EQ(d.State(), dsStarted);
  EXPECT_EQ(done, 1);
  // Pass 1 starts A and C, pass 2 starts B, pass 3 finds nothing to do.
  EXPECT_EQ(Calls("Startup "), (Names{"A", "B", "C", "B"}));
  EXPECT_EQ(d.PassCount(), 2);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(d.ServiceAt(i).State(), ssStarted);
  EXPECT_EQ(d.GetProperty("DeviceStatus"), "Started");
  EXPECT_EQ(scheduler.ReadyCount(), 0u);  // the device sleeps
}

// A needs two calls and B waits for A, so each pass calls A and then B. The first pass leaves both
// unfinished, and the second starts both.
TEST_F(DeviceStartupTest, AServiceThatNeedsSeveralStepsIsCalledOncePerPass) {
  Make(RegistryText({{"A", "steps"}, {"B", "after:A"}}));
  TDevice& d = StartDevice(Done());
  EXPECT_EQ(d.State(), dsStarted);
  EXPECT_EQ(Calls("Startup "), (Names{"A", "B", "A", "B"}));
}

// With one service, N is 1, so a service that never starts is called in 1 + 2 = 3 passes. It is
// then put in error and logged. Being optional, it still lets the device start, and done fires
// once.
TEST_F(DeviceStartupTest, AnOptionalServiceThatNeverStartsEndsInErrorAfterNPlusTwoPasses) {
  Make(RegistryText({{"Osci", "never"}}));
  TDevice& d = StartDevice(Done());
  EXPECT_EQ(Calls("Startup "), (Names{"Osci", "Osci", "Osci"}));
  EXPECT_EQ(d.State(), dsStarted);
  EXPECT_EQ(d.ServiceAt(0).State(), ssError);
  EXPECT_TRUE(sink.Has("***ERROR: Service Osci not started!"));
  EXPECT_EQ(done, 1);
}

// TalkService and ModuleService are required, matched regardless of case. A failure there stops
// start-up at once: C is never called, the device ends in error, done still fires once and no task
// stays ready.
TEST_F(DeviceStartupTest, ARequiredServiceInErrorEndsTheStartUpAtThatService) {
  for (const char* required : {"TalkService", "moduleservice"}) {
    Log().calls.clear();
    done = 0;
    Make(RegistryText({{"A", "start"}, {required, "fail"}, {"C", "start"}}));
    TDevice& d = StartDevice(Done());
    EXPECT_EQ(d.State(), dsError) << required;
    EXPECT_EQ(Calls("Startup "), (Names{"A", required})) << required;
    EXPECT_EQ(done, 1);
    EXPECT_EQ(scheduler.ReadyCount(), 0u);
  }
}

TEST_F(DeviceStartupTest, AnOptionalServiceInErrorDoesNotHoldUpTheOthers) {
  Make(RegistryText({{"TalkService", "start"}, {"Osci", "fail"}, {"C", "start"}}));
  TDevice& d = StartDevice(Done());
  EXPECT_EQ(d.State(), dsStarted);
  EXPECT_EQ(Calls("Startup "), (Names{"TalkService", "Osci", "C"}));
  EXPECT_EQ(d.ServiceAt(2).State(), ssStarted);
  EXPECT_TRUE(sink.Has("***ERROR: Service Osci not started!"));
}

// A raising Startup is logged with its text and treated as a failure. An optional Osci leaves the
// device started, while a raising TalkService ends start-up in error before any other service is
// called.
TEST_F(DeviceStartupTest, AStartupThatRaisesPutsItsServiceInError) {
  Make(RegistryText({{"Osci", "throw"}, {"C", "start"}}));
  TDevice& d = StartDevice(Done());
  EXPECT_EQ(d.State(), dsStarted);
  EXPECT_EQ(d.ServiceAt(0).State(), ssError);
  EXPECT_TRUE(sink.Has("***ERROR: TTestService.Startup: broken Osci"));

  Make(RegistryText({{"TalkService", "throw"}, {"C", "start"}}));
  Log().calls.clear();
  TDevice& failed = StartDevice(Done());
  EXPECT_EQ(failed.State(), dsError);
  EXPECT_EQ(Calls("Startup "), (Names{"TalkService"}));
}

// A service that neither starts nor fails parks the device on it, with no ready task. Setting the
// service's state wakes the device, which goes on to B.
TEST_F(DeviceStartupTest, AServiceThatWaitsParksTheDeviceUntilItsStateChanges) {
  Make(RegistryText({{"TalkService", "async"}, {"B", "start"}}));
  TDevice& d = StartDevice(Done());
  EXPECT_EQ(d.State(), dsStarting);
  EXPECT_EQ(d.Current(), &d.ServiceAt(0));
  EXPECT_EQ(Calls("Startup "), (Names{"TalkService"}));
  EXPECT_EQ(Pump(), 0);  // parked, not polling

  d.ServiceAt(0).SetState(ssStarted);  // as the service's own task would
  Pump();
  EXPECT_EQ(d.State(), dsStarted);
  EXPECT_EQ(Calls("Startup "), (Names{"TalkService", "B"}));
  EXPECT_EQ(done, 1);
}

// Services shut down in reverse order. done counts the start (1), the stop (2) and the restart
// (3).
TEST_F(DeviceStartupTest, ShutDownRunsBackwardsAndTheDeviceCanStartAgain) {
  Make(RegistryText({{"A", "start"}, {"B", "start"}, {"C", "start"}}));
  TDevice& d = StartDevice(Done());
  Log().calls.clear();
  d.ShutDownServices(Done());
  Pump();
  EXPECT_EQ(d.State(), dsStopped);
  EXPECT_EQ(Calls("ShutDown "), (Names{"C", "B", "A"}));
  EXPECT_EQ(done, 2);
  EXPECT_EQ(scheduler.ReadyCount(), 0u);  // a stopped device sleeps too

  d.StartupServices(Done());
  Pump();
  EXPECT_EQ(d.State(), dsStarted);
  EXPECT_EQ(done, 3);
}

// Shutting down a device that never started, or starting one that already has, raises "device not
// ready".
TEST_F(DeviceStartupTest, StartAndStopRefuseADeviceInTheWrongState) {
  Make(RegistryText({{"A", "start"}}));
  TDevice& d = manager->CreateDevice("Box1", "Test");
  d.CreateServices();
  EXPECT_EQ(RaisedText([&] { d.ShutDownServices(nullptr); }), "TDevice.ShutDownServices: device not ready");
  d.StartupServices(nullptr);
  Pump();
  EXPECT_EQ(RaisedText([&] { d.StartupServices(nullptr); }), "TDevice.StartupServices: device not ready");
}

// B reached Started only through SetState, and its ShutDown raises every time. A still stops, and
// the device still ends stopped.
TEST_F(DeviceStartupTest, AShutDownThatRaisesIsLoggedAndTheOthersStillStop) {
  Make(RegistryText({{"A", "start"}, {"B", "shutthrow"}}));
  TDevice& d = StartDevice();
  d.ServiceAt(1).SetState(ssStarted);
  Log().calls.clear();
  d.ShutDownServices(nullptr);
  Pump();
  EXPECT_EQ(d.State(), dsStopped);
  EXPECT_TRUE(sink.Has("***ERROR: TTestService.ShutDown: broken B"));
  EXPECT_EQ(d.ServiceAt(0).State(), ssStopped);
  // B is called once per pass, never twice in one, until the pass limit.
  EXPECT_EQ(Log().Count("ShutDown B"), 4);
  EXPECT_EQ(Log().Count("ShutDown A"), 1);
}

// LogOut shuts the services down backwards, frees them backwards, then removes the device and its
// node and calls its callback.
TEST_F(DeviceStartupTest, LogOutStopsFreesAndRemovesOutsideTheDeviceStep) {
  Make(RegistryText({{"A", "start"}, {"B", "start"}}));
  TDevice& d = StartDevice();
  Log().calls.clear();
  bool removed = false;
  manager->LogOut(d, [&] { removed = true; });
  Pump();
  EXPECT_TRUE(removed);
  EXPECT_EQ(Log().calls, (Names{"ShutDown B", "ShutDown A", "Free B", "Free A"}));
  EXPECT_EQ(manager->DeviceCount(), 0);
  EXPECT_EQ(manager->Model().Root().ChildCount(), 0);
}

// Removing a failed device first shuts down its started or starting services, which skips C since
// it never started. Only then are all services freed backwards and the device dropped.
TEST_F(DeviceStartupTest, AFailedDeviceIsShutDownBeforeItGoes) {
  // A waits for the talk service, which fails: A is left Starting.
  Make(RegistryText({{"A", "after:TalkService"}, {"TalkService", "fail"}, {"C", "start"}}));
  TDevice& d = StartDevice();
  ASSERT_EQ(d.State(), dsError);
  ASSERT_EQ(d.ServiceAt(0).State(), ssStarting);
  Log().calls.clear();
  manager->RemoveDevice(d);
  EXPECT_TRUE(manager->HasDevice("Box1"));  // until its services are down
  Pump();
  EXPECT_EQ(Log().calls, (Names{"ShutDown TalkService", "ShutDown A", "Free C", "Free TalkService", "Free A"}));
  EXPECT_EQ(manager->DeviceCount(), 0);
}

// A log-out asked for from inside start-up's done callback is held until the device's step ends.
// It then frees A and removes the device.
TEST_F(DeviceStartupTest, ARemovalAskedForInsideTheDeviceStepWaitsForTheStepToEnd) {
  Make(RegistryText({{"A", "start"}}));
  TDevice& d = manager->CreateDevice("Box1", "Test");
  d.CreateServices();
  // A receiver that removes the stopped device straight from OnDone.
  d.StartupServices([&](IDevice& device) {
    manager->LogOut(d, nullptr);
    (void)device;
  });
  Pump();
  EXPECT_EQ(manager->DeviceCount(), 0);
  EXPECT_EQ(Log().Count("Free A"), 1);
}

}  // namespace
