/*
 * Tests the talk server's serial layers against a pseudo-terminal. TCommPort works on the slave
 * side while the test plays the far end on the master. On top of it are TCommDriver's
 * stop-character and counted receives, then TPortDriver's slot checks, the port-name map and the
 * hex text parser. Receive callbacks run on the thread manager's thread, so tests collect chunks
 * under a lock and poll with Eventually.
 */
#include <gtest/gtest.h>
#include <poll.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "app/log/DebugManager.h"
#include "platform/Threads.h"
#include "talk/CommDriver.h"
#include "talk/CommPort.h"
#include "talk/CommTestText.h"
#include "talk/PortDriver.h"
#include "talk/PortMap.h"
#include "tests/runtime/TaskTestKit.h"
#include "tests/talk/PtyPair.h"

namespace {

using namespace std::chrono_literals;

// Checks pred every millisecond until it holds or ms milliseconds pass, then returns whether it
// held. Callers wrap it in ASSERT_TRUE so a test stops instead of reading results that never came.
bool Eventually(const std::function<bool()>& pred, int ms = 2000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// Chunks as OnReceive saw them, under a lock: they arrive on the manager's thread.
struct Chunks {
  std::mutex lock;
  std::vector<std::string> seen;
  void Add(std::string_view c) {
    std::lock_guard g(lock);
    seen.emplace_back(c);
  }
  std::string Joined() {
    std::lock_guard g(lock);
    std::string all;
    for (auto& c : seen) all += c;
    return all;
  }
  // Returns a copy so that callers can index it after the lock is released.
  std::vector<std::string> Get() {
    std::lock_guard g(lock);
    return seen;
  }
};

struct CommPortFixture : ::testing::Test {
  TThreadManager threads{"TalkServer"};
  PtyPair pty;
  TCommPort port;
  Chunks chunks;
  // An empty slave path means no pseudo-terminal is available, and every test here needs one.
  void SetUp() override {
    ASSERT_FALSE(pty.SlavePath().empty());
    port.PortName = pty.SlavePath();
    port.BaudRate = 38400;
  }
};

TEST_F(CommPortFixture, ReadCountShapesTheChunksAndEveryByteValuePassesRaw) {
  bool first = true;
  // Reads start at one byte. Setting readCount to 5 in the first call makes the second chunk five
  // bytes, and since later calls leave it alone the third is one byte again.
  port.OnReceive = [&](std::string_view chunk, uint8_t& readCount, bool&) {
    chunks.Add(chunk);
    if (first) readCount = 5;
    first = false;
  };
  port.OpenPort(threads);
  std::string all;
  // All 256 byte values, so any byte the line translated or dropped would change the joined text.
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  pty.Write(all.substr(0, 12));
  ASSERT_TRUE(Eventually([&] { return chunks.Joined().size() == 12; }));
  const auto seen = chunks.Get();
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(seen[0].size(), 1u);
  EXPECT_EQ(seen[1].size(), 5u) << "the handler asked for five";
  EXPECT_EQ(seen[2].size(), 1u) << "and the count went back to one";
  pty.Write(all.substr(12));
  ASSERT_TRUE(Eventually([&] { return chunks.Joined().size() == 256; }));
  EXPECT_EQ(chunks.Joined(), all) << "raw mode: no byte is translated or swallowed";
  // Two sends of 255 bytes and then 1 byte must reach the master whole and in order.
  port.Send(all.substr(0, 255));
  port.Send(all.substr(255));
  EXPECT_EQ(pty.Read(256), all);
}

TEST_F(CommPortFixture, PausedPortReadsNothingUntilResumed) {
  port.OnReceive = [&](std::string_view chunk, uint8_t&, bool& paused) {
    chunks.Add(chunk);
    // The handler pauses after every chunk, so only a arrives in 30 ms. Each ResumeReceive lets
    // exactly one more chunk through.
    paused = true;
  };
  port.OpenPort(threads);
  pty.Write("abc");
  ASSERT_TRUE(Eventually([&] { return chunks.Get().size() == 1; }));
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(chunks.Joined(), "a");
  port.ResumeReceive();
  ASSERT_TRUE(Eventually([&] { return chunks.Get().size() == 2; }));
  port.ResumeReceive();
  ASSERT_TRUE(Eventually([&] { return chunks.Joined() == "abc"; }));
}

TEST_F(CommPortFixture, OpenErrorsLeaveThePortClosed) {
  port.OpenPort(threads);
  EXPECT_EQ(RaisedText([&] { port.OpenPort(threads); }),
            "TCommPort.OpenPort: port " + pty.SlavePath() + " is already open");
  EXPECT_TRUE(port.IsOpen());
  // A second TCommPort on the same slave path is refused while the first one holds it.
  TCommPort second;  // the same line under another name
  second.PortName = pty.SlavePath();
  EXPECT_EQ(RaisedText([&] { second.OpenPort(threads); }),
            "TCommPort.OpenPort: can't open port " + pty.SlavePath());
  EXPECT_FALSE(second.IsOpen());
  second.PortName = "/nonexistent/tty";
  EXPECT_EQ(RaisedText([&] { second.OpenPort(threads); }), "TCommPort.OpenPort: can't open port /nonexistent/tty");
  // A regular file is not a terminal, so it gives the port-type error instead of the open error.
  const auto file = std::filesystem::temp_directory_path() / ("dv-notatty-" + std::to_string(getpid()));
  std::ofstream(file) << "x";
  second.PortName = file.string();
  EXPECT_EQ(RaisedText([&] { second.OpenPort(threads); }), "TRsPort.OpenPort: port type error");
  std::filesystem::remove(file);
  second.PortName = pty.SlavePath();
  port.ClosePort();
  // The debug output goes into memo, so lines logged by a failing open show in the failure
  // message.
  TDebugManager debug;
  SetProgramDebugManager(&debug);
  struct : IDebugSink {
    void AppendLine(std::string_view l) override { text += std::string(l) + "\n"; }
    void Clear() override {}
    std::string text;
  } memo;
  debug.SetOutputMemo(&memo);
  EXPECT_NO_THROW(second.OpenPort(threads)) << "closing frees the line for the next owner\n" << memo.text;
  SetProgramDebugManager(nullptr);
}

TEST_F(CommPortFixture, WritesTheLineCannotTakeAtOnceGoOutInOrder) {
  port.OpenPort(threads);
  std::string big;
  // 300000 bytes of i*7 cut to a byte, so a dropped or reordered block changes the comparison.
  for (int i = 0; i < 300000; ++i) big.push_back(static_cast<char>(i * 7));
  // Nobody reads the master yet, so the pty's buffer fills and the rest queues.
  for (size_t at = 0; at < big.size(); at += 1000) port.SendBuffer(big.data() + at, std::min<size_t>(1000, big.size() - at));
  EXPECT_EQ(pty.Read(big.size(), 5000), big);
}

TEST_F(CommPortFixture, HangUpIsReportedOnceAndLaterWritesFail) {
  TDebugManager debug;
  SetProgramDebugManager(&debug);
  std::atomic<int> hangUps{0};
  port.OnReceive = [&](std::string_view chunk, uint8_t&, bool&) { chunks.Add(chunk); };
  port.OnHangUp = [&] { ++hangUps; };
  port.OpenPort(threads);
  pty.Write("xy");
  ASSERT_TRUE(Eventually([&] { return chunks.Joined() == "xy"; }));
  pty.CloseMaster();
  // Closing the master hangs up the slave. OnHangUp must fire once and still be at one 30 ms
  // later.
  ASSERT_TRUE(Eventually([&] { return hangUps == 1; }));
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(hangUps, 1);
  EXPECT_TRUE(port.HungUp());
  // A dead line must leave the poll set: a level-triggered hang-up would spin.
  const long long cpuBefore = platform::ProcessCpuUs();
  std::this_thread::sleep_for(100ms);
  EXPECT_LT(platform::ProcessCpuUs() - cpuBefore, 30000) << "the manager thread spins on the dead line";
  EXPECT_EQ(RaisedText([&] { port.Send("z"); }), "TRsPort.Send: an error occured!");
  SetProgramDebugManager(nullptr);
}

TEST_F(CommPortFixture, CommDriverStopsAtTheStopCharAndLeavesTheRestQueued) {
  TCommDriver driver(&threads);
  driver.SetPortName(pty.SlavePath());
  driver.Open();
  EXPECT_EQ(RaisedText([&] { driver.SetPortName("COM2"); }),
            "TCommDriver: configuration not allowed when port is open");
  std::atomic<int> done{0};
  driver.OnReceiveDone = [&](TCommDriver&) { ++done; };
  uint8_t buffer[100] = {};
  // Byte 13 (\r) is the stop byte, with at most 100 bytes, the size of buffer.
  driver.ReceiveToStop(buffer, 13, 100);
  pty.Write("AB\rC");
  ASSERT_TRUE(Eventually([&] { return done == 1; }));
  // The count excludes the stop byte: only A and B.
  EXPECT_EQ(driver.Count(), 2u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 2), "AB");
  EXPECT_EQ(driver.LastStop(), 13);
  // This pause gives C time to arrive while no receive is armed. The next receive still gets it.
  std::this_thread::sleep_for(20ms);
  uint8_t rest[4] = {};
  driver.ReceiveCount(rest, 1);
  ASSERT_TRUE(Eventually([&] { return done == 2; })) << "the byte C waited for the next receive";
  EXPECT_EQ(rest[0], 'C');
  EXPECT_EQ(driver.LastStop(), 0) << "a count ends with stop byte 0";
  // A zero count calls OnReceiveDone before ReceiveCount returns, so done is checked without
  // waiting.
  driver.ReceiveCount(rest, 0);
  EXPECT_EQ(done, 3) << "a zero count completes at once";
  driver.ReceiveCount(rest, 4);
  pty.CloseMaster();
  // This receive wants four bytes that never come; closing the master completes it.
  ASSERT_TRUE(Eventually([&] { return done == 4; })) << "a lost line ends the armed receive";
}

TEST(CommDriver, NeedsAThreadManager) {
  EXPECT_EQ(RaisedText([] { TCommDriver driver(nullptr); }), "Internal Error: ThreadManager not assigned");
}

struct EchoDriver : TPortDriver {
  // One slot, so 0 is the only valid index.
  EchoDriver() : TPortDriver(1) {}
  uint8_t Send(uint8_t slot, std::string_view frame) override {
    sent = std::string(frame);
    // Hands the frame back to the slot's handler, the way a reply would arrive.
    Deliver(slot, frame);
    return 0;
  }
  std::string sent;
};

TEST(PortDriver, SlotResults) {
  EchoDriver driver;
  EXPECT_EQ(driver.SendToSlot(0, "x"), TPortDriver::kNotOpen);
  TMxScheduler scheduler;
  TThreadManager threads("TalkServer");
  driver.Open(scheduler, threads);
  std::string got;
  EXPECT_EQ(driver.AttachSlot(1, [](std::string_view) {}), TPortDriver::kSlotOutOfRange);
  EXPECT_EQ(driver.AttachSlot(0, [&](std::string_view f) { got = std::string(f); }), 0);
  EXPECT_EQ(driver.AttachSlot(0, [](std::string_view) {}), TPortDriver::kSlotTaken);
  EXPECT_EQ(driver.SendToSlot(1, "x"), TPortDriver::kSlotOutOfRange);
  // 300 bytes go in, and both the driver and the echo see 255.
  EXPECT_EQ(driver.SendToSlot(0, std::string(300, 'a')), 0);
  EXPECT_EQ(driver.sent.size(), 255u) << "a request is cut to 255 bytes";
  EXPECT_EQ(got.size(), 255u);
  // A null handler frees slot 0, so attaching again succeeds.
  EXPECT_EQ(driver.AttachSlot(0, nullptr), 0) << "an empty handler detaches";
  EXPECT_EQ(driver.AttachSlot(0, [](std::string_view) {}), 0);
}

TEST(PortMap, DefaultsMapAndEnvironmentText) {
  TPortMap map;
  // Without map text, COMn resolves to /dev/ttyS(n-1): COM1 gives ttyS0 and COM8 gives ttyS7.
  EXPECT_EQ(map.Resolve("COM1"), "/dev/ttyS0");
  EXPECT_EQ(map.Resolve("com8"), "/dev/ttyS7");
  EXPECT_EQ(map.Resolve("OTP2"), "/dev/ttyS1") << "OTP2 reaches the line of COM2";
  // Comma-separated NAME=/path entries replace the defaults. Remapping COM2 moves OTP2 too, and
  // names match regardless of case.
  map.SetFromText("COM2=/tmp/sim-a,OTP1=/tmp/sim-b");
  EXPECT_EQ(map.Resolve("otp2"), "/tmp/sim-a");
  EXPECT_EQ(map.Resolve("OTP1"), "/tmp/sim-b");
  EXPECT_EQ(map.Resolve("/dev/ttyUSB0"), "/dev/ttyUSB0");
  EXPECT_EQ(RaisedText([&] { map.Resolve("COM9"); }), "TPortMap.Resolve: unknown port COM9");
  EXPECT_EQ(RaisedText([&] { map.SetFromText("COM1"); }), "TPortMap: bad entry 'COM1' (expected NAME=/path)");
}

}  // namespace

namespace {

TEST(CommTestText, HexRunsBecomeBytesFromTheirLastTwoDigits) {
  const struct {
    const char* input;
    std::string bytes;
  } cases[] = {
      {"A5 01 02", std::string("\xA5\x01\x02", 3)},
      {"a5 1 0203", std::string("\xA5\x01\x03", 3)},
      {"10,20;xyz30", std::string("\x10\x20\x30", 3)},
      {"", ""},
      {"  ", ""},
      {"fff", "\xFF"},
  };
  // Each run of hex digits gives one byte from its last two digits, so 0203 gives 03 and fff gives
  // FF. Any other character, x, y and z included, ends a run.
  for (const auto& c : cases) EXPECT_EQ(CommTestBytes(c.input), c.bytes) << c.input;
  std::string many;
  for (int i = 0; i < 300; ++i) many += "01 ";
  // 300 one-byte runs are cut to 255 bytes.
  EXPECT_EQ(CommTestBytes(many).size(), 255u);
}

}  // namespace
