// The status service without a drive: its start-up checks, the precedence of
// its requests, the failure count of the status poll, the published word and
// the download file check. The poll itself runs against the simulator.
#include <gtest/gtest.h>

#include "tests/devices/modules/ModuleTestKit.h"

namespace {

using modtest::ModuleFixture;

TEST_F(ModuleFixture, StatusServiceNeedsTheTalkService) {
  TDevice& device = MakeDevice("Offline", true);
  EXPECT_EQ(Status().State(), ssError);
  EXPECT_EQ(device.State(), dsStarted);  // an optional service
  EXPECT_TRUE(sink.Has("***ERROR: couldn't start data service: talk service does not exist"));
}

TEST_F(ModuleFixture, ControlRequestsReplaceEachOther) {
  MakeDevice("Offline", true);
  TStatusService& status = Status();
  EXPECT_EQ(status.NextRequest(), TStatusService::rqStatus);
  status.StartProgram();
  EXPECT_EQ(status.NextRequest(), TStatusService::rqStart);
  status.StopProgram();  // replaces the start
  EXPECT_FALSE(status.StartRequested());
  EXPECT_EQ(status.NextRequest(), TStatusService::rqStop);
  status.Setup("fw.h86", false);
  EXPECT_EQ(status.NextRequest(), TStatusService::rqStop);  // control first, the download after it
  status.ResetDrive();
  EXPECT_FALSE(status.StopRequested());
  EXPECT_EQ(status.NextRequest(), TStatusService::rqReset);
  status.StartProgram();
  EXPECT_FALSE(status.ResetRequested());
  EXPECT_TRUE(status.SetupRequested());
}

TEST_F(ModuleFixture, ThreeFailedPollsClearThePublishedStatus) {
  MakeDevice("Offline", true);
  TStatusService& status = Status();
  TServiceClient client;
  int updates = 0;
  client.OnUpdate = [&](TServiceClient&) { ++updates; };
  client.Connect(status.Provider());

  const uint32_t word = TStatusService::kCanControl | TStatusService::kIsRunning;
  status.TakeStatusReply(true, word);
  Pump();
  EXPECT_EQ(updates, 1);
  EXPECT_TRUE(status.CanControl());
  EXPECT_TRUE(status.IsRunning());

  status.TakeStatusReply(true, word);  // no change, no broadcast
  status.TakeStatusReply(false, 0);
  status.TakeStatusReply(false, 0);
  Pump();
  EXPECT_EQ(updates, 1);
  EXPECT_EQ(status.Status(), word);
  status.TakeStatusReply(true, word);  // one success restarts the count
  EXPECT_EQ(status.FailCount(), 0);
  status.TakeStatusReply(false, 0);
  status.TakeStatusReply(false, 0);
  EXPECT_EQ(status.Status(), word);
  status.TakeStatusReply(false, 0);
  Pump();
  EXPECT_EQ(status.Status(), 0u);
  EXPECT_FALSE(status.CanControl());
  EXPECT_EQ(updates, 2);
  status.TakeStatusReply(false, 0);  // still 0: nothing to tell
  status.TakeStatusReply(true, TStatusService::kCanControl);
  Pump();
  EXPECT_EQ(updates, 3);
  EXPECT_EQ(status.FailCount(), 0);
}

TEST_F(ModuleFixture, DownloadFilesAreCheckedWhenAsked) {
  MakeDevice("Offline", true);
  TStatusService& status = Status();
  for (const char* name : {"a.h86", "B.HX2", "dir/c.Gr2"}) {
    EXPECT_NO_THROW(status.Setup(name, false)) << name;
  }
  struct Case {
    const char* name;
    const char* error;
  };
  const Case cases[] = {
      {"fw.hex", "TStatusService.Setup: unknown file extension .HEX"},
      {"fw", "TStatusService.Setup: unknown file extension "},
      {"dir.h86/fw", "TStatusService.Setup: unknown file extension "},
  };
  for (const Case& c : cases) EXPECT_EQ(modtest::ErrorOf([&] { status.Setup(c.name, true); }), c.error);
}

}  // namespace
