// The program's talk server against the drive simulator over a real
// pseudo-terminal: bytes, concurrency, injected faults and a lost line.
#include <gtest/gtest.h>

#include <thread>

#include "app/log/DebugManager.h"
#include "talk/PortMap.h"
#include "talk/RsDriver.h"
#include "talk/Tp1Driver.h"
#include "tests/drivesim/SimulatorProcess.h"
#include "tests/talk/PtyPair.h"
#include "tests/talk/TalkClientKit.h"

namespace {

using Kit = TalkClientKit;

struct RecordingMemo : IDebugSink {
  void AppendLine(std::string_view line) override { lines.emplace_back(line); }
  void Clear() override {}
  bool Has(const std::string& part) const {
    for (const auto& l : lines)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
  std::vector<std::string> lines;
};

class TalkOverSimulator : public ::testing::Test, public TalkClientKit {
 protected:
  void SetUp() override {
    ASSERT_TRUE(simA.Ready()) << simA.Stderr();
    TPortMap::Program().Set("COM1", simA.Link());
    server->AddPort("COM1", std::make_unique<TRsDriver>(1, 38400));
    server->SetAnswerTimeouts(1000, 5000);
    ASSERT_EQ(Open("COM1"), "OpenDevice\tOK\t0");
    ASSERT_EQ(Kit::ResultOf(Transact(0, Kit::Bytes({0x01}))), "0") << "login";
  }
  // Read word at the test word's address: 0xBEEF in a fresh simulator.
  std::string ReadTestWord() { return Transact(0, Kit::Bytes({0x10, 0x00, 0x10, 0x00})); }

  simtest::SimulatorProcess simA;
};

TEST_F(TalkOverSimulator, EveryByteValueRoundTripsThroughMemory) {
  for (int half = 0; half < 2; ++half) {
    std::string write = Kit::Bytes({0x31, 0x00, 0x11 + half, 0x00});
    for (int b = 0; b < 128; ++b) write.push_back(static_cast<char>(half * 128 + b));
    ASSERT_EQ(Kit::ResultOf(Transact(0, write)), "0");
  }
  std::string all;
  for (int half = 0; half < 2; ++half)
    all += Kit::AnswerOf(Transact(0, Kit::Bytes({0x30, 0x00, 0x11 + half, 0x00, 128}))).substr(2);
  ASSERT_EQ(all.size(), 256u);
  for (int b = 0; b < 256; ++b) EXPECT_EQ(static_cast<uint8_t>(all[b]), b);
}

// Each fault costs at most the transaction it hits: that one fails (or, if it
// succeeds, with the right data), and the next one is right again.
TEST_F(TalkOverSimulator, AnInjectedFaultCostsOnlyTheTransactionItHits) {
  const std::string good = Kit::Bytes({0x10, 0x00, 0xEF, 0xBE});
  for (const char* fault : {"drop 1", "corrupt 1", "truncate 1", "duplicate 1", "garbage A5050011",
                            "delay 1500 1", "split on"}) {
    ASSERT_EQ(simA.Control(fault).substr(0, 2), "OK") << fault;
    const std::string hit = ReadTestWord();
    if (Kit::ResultOf(hit) == "0") {
      EXPECT_EQ(Kit::AnswerOf(hit), good) << fault << ": wrong data reported as success";
    }
    // A stale answer of the same command would carry 0xBEEF: read another word.
    ASSERT_EQ(simA.Control("poke 0x1002 3412").substr(0, 2), "OK");
    EXPECT_EQ(Kit::AnswerOf(Transact(0, Kit::Bytes({0x10, 0x02, 0x10, 0x00}))), Kit::Bytes({0x10, 0x00, 0x34, 0x12}))
        << "after " << fault;
    simA.Control("split off");
    std::this_thread::sleep_for(std::chrono::milliseconds(fault[1] == 'e' ? 700 : 0));  // let a late answer pass
  }
}

TEST_F(TalkOverSimulator, TwoDrivesOnTwoPortsAreServedAtOnce) {
  simtest::SimulatorProcess simB;
  ASSERT_TRUE(simB.Ready());
  TPortMap::Program().Set("COM2", simB.Link());
  server->AddPort("COM2", std::make_unique<TRsDriver>(2, 38400));
  ASSERT_EQ(Open("COM2"), "OpenDevice\tOK\t1");
  ASSERT_EQ(simA.Control("delay 800 1").substr(0, 2), "OK");
  TMessageWriter writer;
  for (unsigned handle : {0u, 1u}) {
    TMxMessage* m = writer.NewMessage();
    writer.PutCommand(handle == 0 ? "A" : "B");
    for (const char* p : {handle == 0 ? "0" : "1", "4", "10", "0", "10", "0"}) writer.PutParameter(p);
    m->SetAddress(server->TransactionNode(), 0, 1);
    client.SendMessage(m);
  }
  const std::string first = Await(5000), second = Await(5000);
  EXPECT_EQ(first.substr(0, 3), "B\t0") << "the second drive did not wait for the first";
  EXPECT_EQ(second.substr(0, 3), "A\t0");
}

TEST_F(TalkOverSimulator, ALostLineFailsWithADebugErrorAndIsReopenedWhenBack) {
  TDebugManager debug;
  SetProgramDebugManager(&debug);
  RecordingMemo memo;
  debug.SetOutputMemo(&memo);
  // The simulator answers once its line is back: do not wait for that.
  simA.ControlOnce("hangup 1500", 100);
  const std::string during = ReadTestWord();
  EXPECT_NE(Kit::ResultOf(during), "0") << during;
  // By the next request the program has let go of the lost line, so its pty
  // number is free and a pty made now usually gets it. Reopening the drive's
  // path must not lead there: a stranger's answer would pass for the drive's.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ReadTestWord();
  PtyPair stranger;
  ReadTestWord();
  const bool strangerReached = !stranger.Read(1, 100).empty();
  EXPECT_FALSE(strangerReached) << "a request went to " << stranger.SlavePath() << ", a line the drive had no more";
  std::string after;
  // A loaded machine may take seconds to bring the line back.
  for (int i = 0; i < 60 && !strangerReached && Kit::ResultOf(after) != "0"; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    after = ReadTestWord();
  }
  EXPECT_EQ(Kit::AnswerOf(after), Kit::Bytes({0x10, 0x00, 0xEF, 0xBE}))
      << "the first answer after the line is back is the drive's test word";
  debug.Drain();
  EXPECT_TRUE(memo.Has("hung up")) << "the lost line is in the debug log";
  SetProgramDebugManager(nullptr);
}

// Half an answer is on the line when it goes; the reopened line must start
// with a new frame, not complete the old one with the next answer's bytes.
TEST_F(TalkOverSimulator, AnAnswerCutByALostLineDoesNotSwallowTheFirstAfterItIsBack) {
  server->SetAnswerTimeouts(300, 5000);
  ASSERT_EQ(simA.Control("truncate 1"), "OK");
  EXPECT_NE(Kit::ResultOf(ReadTestWord()), "0");
  ASSERT_EQ(simA.Control("hangup 100").substr(0, 3), "OK ");
  server->SetAnswerTimeouts(2000, 5000);
  const std::string first = ReadTestWord();
  EXPECT_EQ(Kit::AnswerOf(first), Kit::Bytes({0x10, 0x00, 0xEF, 0xBE})) << first;
}

}  // namespace

namespace {

// The TP1 gateway against a drive that speaks only TP1.
TEST(TalkOverTp1Simulator, GatewayReadsAndWritesMemory) {
  simtest::SimulatorProcess sim({"--protocol", "tp1"});
  ASSERT_TRUE(sim.Ready()) << sim.Stderr();
  TalkClientKit kit;
  TPortMap::Program().Set("OTP1", sim.Link());
  kit.server->AddPort("OTP1", std::make_unique<TTp1Driver>(1));
  kit.server->SetAnswerTimeouts(2000, 5000);
  ASSERT_EQ(kit.Open("OTP1"), "OpenDevice\tOK\t0");
  const std::string login = Kit::AnswerOf(kit.Transact(0, Kit::Bytes({0x01})));
  EXPECT_EQ(login.substr(18), "TALK 1.0 GateWay") << "the gateway answers the login itself";
  EXPECT_EQ(Kit::AnswerOf(kit.Transact(0, Kit::Bytes({0x10, 0x00, 0x10, 0x00}))), Kit::Bytes({0x10, 0x00, 0xEF, 0xBE}));
  std::string write = Kit::Bytes({0x31, 0x00, 0x11, 0x00});
  for (int b = 0; b < 40; ++b) write.push_back(static_cast<char>(0xC0 + b));
  EXPECT_EQ(Kit::AnswerOf(kit.Transact(0, write)), Kit::Bytes({0x31, 0x00}));
  const std::string read = Kit::AnswerOf(kit.Transact(0, Kit::Bytes({0x30, 0x00, 0x11, 0x00, 40})));
  EXPECT_EQ(read, Kit::Bytes({0x30, 0x00}) + write.substr(4));
}

}  // namespace
