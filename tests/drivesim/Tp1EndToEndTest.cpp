// The simulator with --protocol tp1: the gateway's side of the line is played
// here byte by byte, as the protocol's exchanges go.
#include <gtest/gtest.h>

#include "tests/drivesim/SimulatorProcess.h"

namespace {

using simtest::Bytes;
using simtest::FromHex;
using simtest::LineClient;
using simtest::SimulatorProcess;
using simtest::ToHex;

class Tp1Line : public ::testing::Test {
 protected:
  void SetUp() override {
    sim = std::make_unique<SimulatorProcess>(std::vector<std::string>{"--protocol", "tp1"});
    ASSERT_TRUE(sim->Ready()) << sim->Stderr();
    line = std::make_unique<LineClient>(sim->Link());
    ASSERT_TRUE(line->IsOpen());
  }

  // Sends the gateway's bytes and returns the drive's next `count` bytes.
  std::string Step(const std::string& send, size_t count) {
    line->Write(FromHex(send));
    return ToHex(line->ReadRaw(count, 1000));
  }

  std::unique_ptr<SimulatorProcess> sim;
  std::unique_ptr<LineClient> line;
};

TEST_F(Tp1Line, ReadWordHandshake) {
  EXPECT_EQ(Step("3A 00 00 10 00 00 00", 1), "10");  // header sum
  EXPECT_EQ(Step("21", 3), "BE EF AD");              // high byte first, then the sum
  EXPECT_EQ(sim->LogData("T1OP"), std::vector<std::string>{"00 001000 BEEF 00"});
  EXPECT_EQ(sim->LogData("T1RX"), (std::vector<std::string>{"3A 00 00 10 00 00 00", "21"}));
}

TEST_F(Tp1Line, BlockWriteInChunksAndAFlashWordAfterItsDelay) {
  ASSERT_EQ(sim->Control("option tp1_chunkmax=2"), "OK");
  EXPECT_EQ(Step("3A 14 00 11 00 00 00", 1), "25");
  EXPECT_EQ(Step("21", 3), "00 02 02");
  EXPECT_EQ(Step("21 02 41 42", 2), "00 83");
  EXPECT_EQ(Step("21 01 43", 2), "00 43");
  EXPECT_EQ(Step("99", 1), "00");
  EXPECT_EQ(sim->Control("peek 0x1100 3"), "OK 414243");

  // 0x014000 is erased flash in every image, the generated one beside the
  // simulator too (its program bytes start at 0x012000).
  EXPECT_EQ(Step("3A 06 01 40 00 12 34", 1), "8D");
  EXPECT_EQ(Step("21", 3), "00 00 00");
  EXPECT_EQ(sim->Control("peek 0x014000 2"), "OK 3412");
  EXPECT_EQ(sim->LogData("T1OP"), (std::vector<std::string>{"14 001100 0003 00", "06 014000 1234 00"}));
}

TEST_F(Tp1Line, InjectedFaultHitsOneTransaction) {
  ASSERT_EQ(sim->Control("tp1-fault header-sum"), "OK");
  EXPECT_EQ(Step("3A 00 00 10 00 00 00", 1), "11");
  line->Write(FromHex("55"));  // the gateway's refusal
  EXPECT_EQ(Step("3A 00 00 10 00 00 00", 1), "10");
  EXPECT_EQ(Step("21", 3), "BE EF AD");
  EXPECT_EQ(sim->Control("drop 1"), "ERR not available with protocol tp1");
}

}  // namespace
