// Parameters, drive messages and a recording through the built simulator:
// requests over its pseudo-terminal, set-up and faults over its control
// socket, and the recorder's events as drive-initiated frames.
#include <gtest/gtest.h>

#include "tests/drivesim/SimulatorProcess.h"

namespace {

using simtest::Bytes;
using simtest::FromHex;
using simtest::LineClient;
using simtest::SimulatorProcess;
using simtest::ToHex;

// The image gives one parameter, 0x1001, of kind u16. It has a RAM copy at 0x002002, a ROM copy at
// 0x0F0002 and a default of 4. The tick signal at 0x000100 is the one the second test records.
const char* const kImage = R"(drive version=0x20 asize=3 wsize=2 step=2 maxmsg=255 flashbase=0x010000 name=TVK-SIM
region signals  0x000000 0x000FFF ram
region params   0x002000 0x005FFF ram
region messages 0x006000 0x0063FF ram
region eeprom   0x0F0000 0x0F7FFF nvram
region recorder 0x100000 0x13FFFF ram
live 0x000100 u16 tick
param upid=0x1001 kind=u16 ram=0x002002 rom=0x0F0002 def=4 min=1 max=64 name=MotorPolePairs
)";

// A missing frame becomes "none", so a timeout compares as a string like any other answer.
std::string Answer(const std::optional<Bytes>& frame) { return frame ? ToHex(*frame) : "none"; }

class DriveData : public ::testing::Test {
 protected:
  void SetUp() override {
    sim = std::make_unique<SimulatorProcess>(std::vector<std::string>{}, kImage);
    // This stops the test and shows the simulator's error output when the process never came up.
    ASSERT_TRUE(sim->Ready()) << sim->Stderr();
    line = std::make_unique<LineClient>(sim->Link());
    ASSERT_TRUE(line->IsOpen());
  }
  std::string Say(const std::string& request) { return Answer(line->Exchange(FromHex(request))); }

  std::unique_ptr<SimulatorProcess> sim;
  std::unique_ptr<LineClient> line;
};

TEST_F(DriveData, ParametersAndMessages) {
  EXPECT_EQ(sim->Stderr(), "");  // every image line is served
  // The parameter number goes out low byte first as 01 10, and the default 4 comes back as 04 00.
  EXPECT_EQ(Say("88 00 01 10"), "88 00 04 00");
  EXPECT_EQ(sim->Control("param 0x1001 12 ram"), "OK");
  EXPECT_EQ(Say("88 01 01 10"), "88 00 0C 00");
  // 02 20 00 is the RAM address 0x002002 in three bytes, so a plain memory read sees the same 12
  // (0x0C).
  EXPECT_EQ(Say("10 02 20 00"), "10 00 0C 00");
  EXPECT_EQ(Say("89 02 01 10 05 00"), "89 01");
  // The write answers twice: first the immediate reply, then a second frame fetched with Receive.
  EXPECT_EQ(Answer(line->Receive()), "89 00");
  EXPECT_EQ(sim->Control("param? 0x1001"), "OK ram=5 rom=5");
  EXPECT_EQ(sim->Control("param 0x1001 -1"), "ERR value does not fit the parameter");

  EXPECT_EQ(sim->Control("msg 9 7 1 2"), "OK");
  EXPECT_EQ(Say("04 03"), "04 00 30 00 03 00 00 00");  // power-on, parameter written, ours
  const std::string record = Say("30 20 60 00 10");
  // Eighteen bytes as hex pairs with single spaces make 18 × 3 − 1 = 53 characters. That is two
  // answer bytes plus the 0x10 bytes requested from 0x006020 in the message region.
  ASSERT_EQ(record.size(), 3u * 18 - 1) << record;
  EXPECT_EQ(record.substr(0, 17), "30 00 09 00 07 00");
  // Character 30 is byte 10, where the last two msg values, 1 and 2, appear as 16-bit words.
  EXPECT_EQ(record.substr(30), "01 00 02 00 00 00 00 00");
  EXPECT_EQ(sim->Control("msg-size 0"), "OK");
  EXPECT_EQ(Say("04 01"), "04 00 01 00");
}

TEST_F(DriveData, RecordingOfTheTickCounter) {
  // 50 samples 1 ms apart, started at the arming.
  for (const char* setting : {"85 00 08", "85 00 0F", "85 02 E8 03 00 00", "85 03 32 00", "85 01 05",
                              "85 40 01 84", "85 41 00 00 01 00 00"}) {
    ASSERT_EQ(Say(setting), "85 00") << setting;
  }
  ASSERT_EQ(Say("86 00"), "86 00");
  EXPECT_EQ(Answer(line->Receive(1000)), "87 00");
  EXPECT_EQ(Answer(line->Receive(1000)), "87 02");
  EXPECT_EQ(Say("84 20"), "84 00 01 00");
  EXPECT_EQ(Say("84 60 00"), "84 00 00 00 10");
  EXPECT_EQ(Say("84 25"), "84 00 32 00");
  // This reads 0x64 = 100 bytes from 0x100000, the start of the recorder region. That is 50
  // samples of two bytes, so the answer is 102 bytes with its two leading ones.
  const auto data = line->Exchange(FromHex("30 00 00 10 64"));
  ASSERT_TRUE(data && data->size() == 102u) << Answer(data);
  for (size_t k = 1; k < 50; ++k) {
    const auto at = [&](size_t i) { return (*data)[2 + 2 * i] | ((*data)[3 + 2 * i] << 8); };
    // Masking with 0xFFFF keeps a step of one intact across a wrap of the 16-bit tick.
    EXPECT_EQ((at(k) - at(k - 1)) & 0xFFFF, 1) << "sample " << k;
  }

  // Mode 0 without triggers waits until the control socket fires it.
  ASSERT_EQ(Say("85 01 00"), "85 00");
  ASSERT_EQ(Say("86 00"), "86 00");
  // No trigger is set, so nothing arrives within 100 ms.
  EXPECT_EQ(Answer(line->Receive(100)), "none");
  EXPECT_EQ(sim->Control("scope-trigger"), "OK");
  EXPECT_EQ(Answer(line->Receive(1000)), "87 00");
  EXPECT_EQ(Answer(line->Receive(1000)), "87 02");
  EXPECT_EQ(sim->LogData("EV"), (std::vector<std::string>{"87 00", "87 02", "87 00", "87 02"}));
  // Firing ends the armed state, so a second trigger is refused.
  EXPECT_EQ(sim->Control("scope-trigger"), "ERR the recorder is not armed");
}

}  // namespace
