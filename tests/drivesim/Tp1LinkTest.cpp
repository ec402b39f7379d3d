// The drive's side of the TP1 exchanges, fed byte by byte as the gateway
// sends them. The exchanges are the protocol's own examples.
#include <gtest/gtest.h>

#include "tests/drivesim/DriveFixture.h"
#include "tests/drivesim/SimulatorProcess.h"
#include "tools/drivesim/Tp1Link.h"

namespace {

using simtest::Bytes;
using simtest::FromHex;
using simtest::ToHex;

class Tp1 : public ::testing::Test {
 protected:
  simtest::DriveFixture fx;
  drivesim::Tp1Link link{*fx.drive};
  std::vector<std::string> operations;

  void SetUp() override {
    link.logOperation = [this](uint8_t, const std::string& op) { operations.push_back(op); };
  }

  // Feeds the gateway's bytes; returns what the drive sends, running slow
  // operations at once (their delay belongs to the simulator's loop).
  std::string Gateway(const std::string& hex) {
    Bytes out;
    for (uint8_t b : FromHex(hex)) {
      auto r = link.Feed(b);
      out.insert(out.end(), r.now.begin(), r.now.end());
      if (r.later) {
        const Bytes later = r.later();
        out.insert(out.end(), later.begin(), later.end());
      }
      if (r.afterReply) r.afterReply();
    }
    return ToHex(out);
  }

  Bytes Memory(uint64_t byte, size_t n) { return fx.drive->Memory().Read(byte, n); }
};

TEST_F(Tp1, ReadWordExchangeOfTheExample) {
  fx.drive->Poke(0x12345, FromHex("34 12"));  // little-endian 0x1234
  EXPECT_EQ(Gateway("3A 00 01 23 45 00 00"), "69");
  EXPECT_EQ(Gateway("21"), "12 34 46");
  EXPECT_EQ(operations, std::vector<std::string>{"00 012345 1234 00"});
  EXPECT_TRUE(link.IsIdle());
}

TEST_F(Tp1, BlockWriteInChunksOfTheExample) {
  fx.drive->Options().tp1ChunkMax = 2;
  EXPECT_EQ(Gateway("3A 14 00 01 00 00 00"), "15");
  EXPECT_EQ(Gateway("21"), "00 02 02");
  EXPECT_EQ(Gateway("21 02 41 42"), "00 83");
  EXPECT_EQ(Gateway("21 01 43"), "00 43");
  EXPECT_EQ(Gateway("99"), "00");
  EXPECT_EQ(ToHex(Memory(0x100, 3)), "41 42 43");
  EXPECT_EQ(operations, std::vector<std::string>{"14 000100 0003 00"});
}

TEST_F(Tp1, WriteWordStoresLittleEndian) {
  EXPECT_EQ(Gateway("3A 04 00 10 02 12 34 21"), "5C 00 00 00");
  EXPECT_EQ(ToHex(Memory(0x1002, 2)), "34 12");
}

TEST_F(Tp1, RefusedOperationsSendAWrongSum) {
  // A word write into flash, a read of unmapped memory, an unknown code.
  EXPECT_EQ(Gateway("3A 04 01 20 00 00 00 21"), "25 00 00 01");
  EXPECT_EQ(Gateway("3A 00 FF 00 00 00 00 21"), "FF 00 00 01");
  EXPECT_EQ(Gateway("3A 42 00 00 00 00 00 21"), "42 00 00 01");
  EXPECT_EQ(ToHex(Memory(0x12000, 2)), "FF FF");
}

TEST_F(Tp1, FlashBlockIsProgrammedAfterItsDelay) {
  EXPECT_EQ(Gateway("3A 16 01 20 00 00 00"), "37");
  EXPECT_EQ(Gateway("21"), "00 40 40");  // ChunkMax 64
  EXPECT_EQ(Gateway("21 02 5A A5"), "00 FF");
  auto end = link.Feed(0x99);
  EXPECT_TRUE(end.now.empty());
  EXPECT_EQ(end.delayMs, fx.drive->Options().pendingMs[0x32]);
  EXPECT_EQ(ToHex(Memory(0x12000, 2)), "FF FF");  // not yet
  EXPECT_EQ(ToHex(end.later()), "00");
  EXPECT_EQ(ToHex(Memory(0x12000, 2)), "5A A5");
}

TEST_F(Tp1, RefusalOrNoiseBringsTheLinkBackToIdle) {
  // The gateway answers a bad header sum with "U": nothing is executed.
  EXPECT_EQ(Gateway("3A 04 00 10 00 00 07 55"), "1B");
  EXPECT_EQ(ToHex(Memory(0x1000, 2)), "EF BE");
  // A ':' while waiting for "!" starts the next header.
  EXPECT_EQ(Gateway("3A 00 00 10 00 00 00 3A 00 00 10 00 00 00 21"), "10 10 BE EF AD");
}

TEST_F(Tp1, BadChunkLengthsEndTheBlockWithoutAnswer) {
  fx.drive->Options().tp1ChunkMax = 4;
  for (const char* chunk : {"21 00", "21 05"}) {
    Gateway("3A 14 00 10 00 00 00 21");
    EXPECT_EQ(Gateway(chunk), "") << chunk;
    EXPECT_TRUE(link.IsIdle()) << chunk;
  }
  EXPECT_EQ(ToHex(Memory(0x1000, 2)), "EF BE");
}

TEST_F(Tp1, UBytesFromAnAbandonedChunkResynchronise) {
  fx.drive->Options().tp1ChunkMax = 255;
  Gateway("3A 14 00 10 00 00 00 21 21 FF 01 02 03");  // a 255-byte chunk, abandoned after 3 bytes
  EXPECT_FALSE(link.IsIdle());
  std::string run;
  for (int i = 0; i < 256; ++i) run += "55";
  Gateway(run);
  EXPECT_TRUE(link.IsIdle());
  EXPECT_EQ(Gateway("3A 00 00 10 00 00 00 21"), "10 BE EF AD");
  EXPECT_EQ(ToHex(Memory(0x1000, 2)), "EF BE");  // the abandoned block was not stored
}

struct FaultCase {
  drivesim::Tp1Fault fault;
  const char* exchange;  // gateway bytes
  const char* reply;     // what the faulted drive sends
};
void PrintTo(const FaultCase& c, std::ostream* os) { *os << drivesim::Tp1FaultName(c.fault); }

class Tp1Faults : public Tp1, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(Tp1Faults, HitOneTransactionOnly) {
  link.ArmFault(GetParam().fault, 1);
  EXPECT_EQ(Gateway(GetParam().exchange), GetParam().reply);
  link.Reset();
  // The next transaction is served normally.
  EXPECT_EQ(Gateway("3A 00 00 10 00 00 00 21"), "10 BE EF AD");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Tp1Faults,
    ::testing::Values(
        FaultCase{drivesim::Tp1Fault::HeaderSum, "3A 00 00 10 00 00 00", "11"},
        FaultCase{drivesim::Tp1Fault::DataSum, "3A 00 00 10 00 00 00 21", "10 BE EF AE"},
        FaultCase{drivesim::Tp1Fault::Silent, "3A 00 00 10 00 00 00 21", "10"},
        FaultCase{drivesim::Tp1Fault::ChunkNak, "3A 14 00 11 00 00 00 21 21 01 AA", "25 00 40 40 15 AA"},
        FaultCase{drivesim::Tp1Fault::BlockNak, "3A 14 00 11 00 00 00 21 21 01 AA 99", "25 00 40 40 00 AA 15"}));

}  // namespace
