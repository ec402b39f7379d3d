// The talk client end to end: talk actors and a connection on the main
// scheduler, the program's talk server, and the drive simulator behind a
// pseudo-terminal.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "talk/TalkListener.h"
#include "tests/e2e/TalkClientSimKit.h"

namespace {

using Kit = TalkLoopKit;

// The values checked are the default drive's, read by the login the fixture finished before the
// test started.
TEST_F(DefaultDrive, LoginReadsTheDriveDescription) {
  const TDriveDescription& d = connection.Description();
  EXPECT_EQ(d.TalkVersion, 0x20);
  EXPECT_EQ(d.AddressSize, 3);
  EXPECT_EQ(d.WordSize, 2);
  EXPECT_EQ(d.AddressStep, 2);
  EXPECT_EQ(d.MaxMessage, 255);
  EXPECT_EQ(d.DeviceType(), 0x0102);
  EXPECT_EQ(d.FlashBaseAddr, 0x010000u);
  EXPECT_EQ(d.Name(), "TVK-SIM");
}

TEST_F(DefaultDrive, WordsAndBlocksInOneBatch) {
  std::string data;
  // Bytes wrap to 8 bits: i = 40 gives 280, stored as 0x18.
  for (int i = 0; i < 200; ++i) data.push_back(static_cast<char>(i * 7));
  // All five records go out in one Execute. The second ReadWord follows the WriteWord to the same
  // address, so its result shows that the records ran in order.
  p.ReadWord.Put(*actor, 0x1000);
  p.WriteWord.Put(*actor, 0x1002, 0x5AA5);
  p.ReadWord.Put(*actor, 0x1002);
  p.WriteBlock.Put(*actor, 0x1100, data);
  p.ReadBlock.Put(*actor, 0x1100, 200);
  ASSERT_TRUE(RunBatch());
  // Right after the batch the actor points at record 0, the first ReadWord.
  EXPECT_EQ(p.ReadWord.GetValue(*actor), 0xBEEFu) << "the test word";
  // Records 0 to 3 must report no error, and the four Next calls leave the actor on record 4, the
  // ReadBlock.
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(actor->GetError(), 0) << "record " << i;
    actor->Next();
  }
  EXPECT_EQ(p.ReadBlock.Get(*actor), data);
  // Reset goes back to record 0, and two Next calls reach record 2, the ReadWord that follows the
  // write.
  actor->Reset();
  actor->Next();
  actor->Next();
  EXPECT_EQ(p.ReadWord.GetValue(*actor), 0x5AA5u);
}

TEST_F(DefaultDrive, AFlashSectorIsErasedWrittenAndReadBack) {
  const std::string image = "program bytes";
  // Writing to the sector before erasing it makes the erase checkable, because the 0x0F bytes must
  // read back as 0xFF.
  EXPECT_EQ(RunOne([&] { p.WriteFlashBlock.Put(*actor, 0x030000, std::string(16, '\x0F')); }), 0);
  EXPECT_EQ(RunOne([&] { p.EraseFlash.Put(*actor, 0x030000); }), 0) << "pending, then done";
  EXPECT_EQ(RunOne([&] { p.ReadBlock.Put(*actor, 0x030000, 16); }), 0);
  EXPECT_EQ(p.ReadBlock.Get(*actor), std::string(16, '\xFF')) << "erased";
  // The 13 characters plus the terminating zero make 14 bytes, the length ReadString asks for
  // below.
  EXPECT_EQ(RunOne([&] { p.WriteFlashBlock.Put(*actor, 0x030000, image + '\0'); }), 0);
  EXPECT_EQ(RunOne([&] { p.ReadString.Put(*actor, 0x030000, 14); }), 0);
  EXPECT_EQ(p.ReadString.Get(*actor), image + '\0');
  EXPECT_EQ(RunOne([&] { p.WriteBlock.Put(*actor, 0x030000, "xx"); }), 0x06) << "a RAM write to flash is refused";
}

TEST_F(DefaultDrive, StartingTheProgramSetsTheRunningBit) {
  constexpr uint32_t kRunning = 0x4000;
  // A fresh Status record reads the running bit before, during and after the run.
  ASSERT_EQ(RunOne([&] { p.Status.Put(*actor, 0); }), 0);
  EXPECT_EQ(p.Status.Get(*actor) & kRunning, 0u);
  EXPECT_EQ(RunOne([&] { p.StartProgram.Put(*actor, 0x012000); }), 0);
  ASSERT_EQ(RunOne([&] { p.Status.Put(*actor, 0); }), 0);
  EXPECT_NE(p.Status.Get(*actor) & kRunning, 0u);
  EXPECT_EQ(RunOne([&] { p.EraseFlash.Put(*actor, 0x030000); }), 0x07) << "no flash work while running";
  EXPECT_EQ(RunOne([&] { p.StopProgram.Put(*actor); }), 0);
  ASSERT_EQ(RunOne([&] { p.Status.Put(*actor, 0); }), 0);
  EXPECT_EQ(p.Status.Get(*actor) & kRunning, 0u);
}

TEST_F(DefaultDrive, AnInjectedFaultFailsOnlyItsRequest) {
  // The expected errors 0, 4, 0 show that the fault lets the first read pass and fails the second
  // with error 4.
  ASSERT_EQ(sim.Control("fail 0x10 4 1 skip=1").substr(0, 2), "OK");
  p.ReadWord.Put(*actor, 0x1000);
  p.ReadWord.Put(*actor, 0x1000);
  p.ReadWord.Put(*actor, 0x1000);
  ASSERT_TRUE(RunBatch());
  for (const uint8_t expected : {0, 4, 0}) {
    EXPECT_EQ(actor->GetError(), expected);
    if (expected == 0) {
      EXPECT_EQ(p.ReadWord.GetValue(*actor), 0xBEEFu);
    }
    // Next is only called while another record follows, so the loop never steps past the last of
    // the three.
    if (actor->GetIndex() + 1 < actor->GetCount()) actor->Next();
  }
  ASSERT_EQ(sim.Control("drop 1").substr(0, 2), "OK");
  // RunOne returns the actor's error, and returns 0xEE only when the batch does not finish. Here
  // the dropped answer is reported as 0xB2, and the request after it succeeds.
  EXPECT_EQ(RunOne([&] { p.ReadWord.Put(*actor, 0x1000); }), 0xB2) << "no answer";
  EXPECT_EQ(RunOne([&] { p.ReadWord.Put(*actor, 0x1000); }), 0);
  EXPECT_EQ(p.ReadWord.GetValue(*actor), 0xBEEFu);
}

TEST_F(DefaultDrive, FramesTheDriveSendsReachTheirListeners) {
  std::vector<std::string> heard;
  // The 9 comes back as the user value in OnFrame, and the heard frame's first byte is the 0x87
  // the listener was made with.
  TTalkListener scope(0x87, 9);
  scope.OnFrame = [&](std::string_view frame, uint32_t user) {
    heard.push_back(std::to_string(user) + ":" + simtest::ToHex(simtest::Bytes(frame.begin(), frame.end())));
  };
  scope.Attach(connection);
  ASSERT_EQ(sim.Control("event 870001").substr(0, 2), "OK");
  // The frame arrives without a request, so the scheduler is stepped until one is heard or 3000 ms
  // pass.
  ASSERT_TRUE(PumpUntil([&] { return !heard.empty(); }, 3000));
  EXPECT_EQ(heard[0], "9:87 00 01");
}

TEST(OtherDrives, AWideWordAddressedDrive) {
  TalkClientOverSimulator kit(kWideDrive);
  ASSERT_TRUE(kit.sim.Ready()) << kit.sim.Stderr();
  ASSERT_TRUE(kit.LoggedIn()) << kit.connection.ErrorText();
  const TDriveDescription& d = kit.connection.Description();
  EXPECT_EQ(d.AddressSize, 4);
  EXPECT_EQ(d.WordSize, 4);
  EXPECT_EQ(d.AddressStep, 1);
  EXPECT_EQ(d.MaxMessage, 40);
  EXPECT_EQ(d.DeviceType(), 0x0203);
  EXPECT_EQ(d.Name(), "WIDE");
  EXPECT_EQ(kit.RunOne([&] { kit.p.WriteWord.Put(*kit.actor, 0x1001, 0xA1B2C3D4); }), 0);
  EXPECT_EQ(kit.RunOne([&] { kit.p.ReadBlock.Put(*kit.actor, 0x1000, 8); }), 0);
  // With AddressStep 1 each address holds one 4-byte word. Word 0x1001 is therefore bytes 4 to 7
  // of the block read from 0x1000, low byte first.
  EXPECT_EQ(kit.p.ReadBlock.Get(*kit.actor), Kit::Bytes({0, 0, 0, 0, 0xD4, 0xC3, 0xB2, 0xA1}));
  EXPECT_EQ(kit.RunOne([&] { kit.p.ReadWord.Put(*kit.actor, 0x1001); }), 0);
  EXPECT_EQ(kit.p.ReadWord.GetValue(*kit.actor), 0xA1B2C3D4u);
}

// A drive that claims a word size of 0: the login fails, the port is closed.
TEST(OtherDrives, AnInvalidDescriptionFailsTheLogin) {
  // The drive text is the wide drive plus an option line that gives the login answer as raw bytes.
  TalkClientOverSimulator kit(std::string(kWideDrive) +
                              "option login_answer=010020030002FF01000201000000000000000154\n");
  ASSERT_TRUE(kit.sim.Ready()) << kit.sim.Stderr();
  EXPECT_EQ(kit.connection.ErrorText(), "Device login error: invalid drive description");
  // After the failed login the connection closes the port without being asked. The scheduler is
  // stepped until Opened is false and the state is 0.
  EXPECT_TRUE(kit.PumpUntil([&] { return !kit.connection.Opened() && kit.connection.ConnectionState() == 0; }));
  EXPECT_FALSE(kit.connection.Online());
}

}  // namespace
