// The built simulator as the program meets it: a child process, its
// pseudo-terminal opened through the link in raw mode, its control socket
// and its frame log.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <thread>

#include "tests/drivesim/SimulatorProcess.h"

namespace {

using simtest::Bytes;
using simtest::FromHex;
using simtest::LineClient;
using simtest::SimulatorProcess;
using simtest::ToHex;
using Clock = std::chrono::steady_clock;

// A request the drive answers without side effects, and its answer.
const Bytes kReadTestWord = FromHex("10 00 10 00");
// The body the drive answers to kReadTestWord. The fault cases and the other checks compare
// against it.
const char* const kTestWordAnswer = "10 00 EF BE";

// Turns a missing frame into "none", so a timeout compares as plain text.
std::string Answer(const std::optional<Bytes>& frame) { return frame ? ToHex(*frame) : "none"; }

// Fixture that starts a simulator process and opens its line through the link. Each test calls
// Start itself, so it can pass arguments or an image first.
class Simulator : public ::testing::Test {
 protected:
  // args go on the simulator's command line, and image is an optional image text. If the process
  // does not become ready, its stderr is attached to the failure.
  void Start(const std::vector<std::string>& args = {}, const std::string& image = {}) {
    sim = std::make_unique<SimulatorProcess>(args, image);
    ASSERT_TRUE(sim->Ready()) << sim->Stderr();
    // The client opens the link path, not the pty path.
    line = std::make_unique<LineClient>(sim->Link());
    ASSERT_TRUE(line->IsOpen());
  }
  std::unique_ptr<SimulatorProcess> sim;
  std::unique_ptr<LineClient> line;
};

TEST_F(Simulator, StartsLinkedAndAnswersTheLogin) {
  Start();
  // The buffer is zeroed and read with one byte to spare, because readlink does not terminate the
  // path it writes.
  char target[PATH_MAX] = {};
  ASSERT_GT(readlink(sim->Link().c_str(), target, sizeof target - 1), 0);
  EXPECT_EQ(sim->SlavePath(), target);
  // The login request is command 0x01 followed by two letter bytes.
  EXPECT_EQ(
      Answer(line->Exchange({0x01, 'D', 'V'})),
      "01 00 20 03 02 02 FF 01 00 02 01 00 00 00 00 00 00 01 54 56 4B 2D 53 49 4D 00 00 00 00 00 00 00 00 00");
  EXPECT_EQ(Answer(line->Exchange({0x03, 0x00})), "03 00 00 80");
  // The RX log keeps each request body as hex, in the order received.
  EXPECT_EQ(sim->LogData("RX"), (std::vector<std::string>{"01 44 56", "03 00"}));
}

TEST_F(Simulator, EveryByteValueRoundTripsThroughMemory) {
  Start();
  // 256 bytes in two block writes at 0x001100, read back in 252 + 4 bytes.
  for (int half = 0; half < 2; ++half) {
    // Command 0x31 takes a three-byte address, low byte first. Half 0 writes 128 bytes at 0x001100
    // and half 1 at 0x001180, together the values 0..255 in order.
    Bytes write{0x31, static_cast<uint8_t>(half * 0x80), 0x11, 0x00};
    for (int v = 0; v < 128; ++v) write.push_back(static_cast<uint8_t>(half * 128 + v));
    ASSERT_EQ(Answer(line->Exchange(write)), "31 00");
  }
  Bytes read;
  // Reads at 0x1100 and 0x11FC cover 252 + 4 = 256 bytes.
  for (auto [address, count] : {std::pair{0x1100, 252}, {0x11FC, 4}}) {
    // The read request is 0x30, the address low byte first, then the byte count.
    auto answer = line->Exchange({0x30, static_cast<uint8_t>(address), static_cast<uint8_t>(address >> 8), 0x00,
                                  static_cast<uint8_t>(count)});
    // A good answer has the command byte, a zero status byte, and exactly count data bytes.
    ASSERT_TRUE(answer && answer->size() == 2u + count && (*answer)[1] == 0) << Answer(answer);
    read.insert(read.end(), answer->begin() + 2, answer->end());
  }
  for (int v = 0; v < 256; ++v) ASSERT_EQ(read[v], v) << "byte " << v;
  // peek on the control socket reads the same memory and returns the bytes as one hex string after
  // OK.
  EXPECT_EQ(sim->Control("peek 0x1100 4"), "OK 00010203");
}

struct FaultCase {
  const char* name;
  const char* command;
  const char* firstExchange;  // what the faulted exchange brings; "none" = no valid answer
  const char* logLine;        // the FAULT line it leaves in the log
};
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

// Fixture plus one FaultCase per instantiated test.
class FaultInjection : public Simulator, public ::testing::WithParamInterface<FaultCase> {};

// Each fault is armed for one exchange. The next two exchanges must then answer normally, and the
// log must hold exactly one FAULT line.
TEST_P(FaultInjection, CostsExactlyOneExchange) {
  Start();
  ASSERT_EQ(sim->Control(GetParam().command), "OK");
  // Drain(0) discards anything already on the line before the faulted request goes out.
  line->Drain(0);
  line->Send(kReadTestWord);
  // Frames are collected until 150 ms pass with none, so a duplicated answer shows both copies
  // joined by " | ".
  std::string seen;
  while (auto frame = line->Receive(150)) seen += (seen.empty() ? "" : " | ") + ToHex(*frame);
  EXPECT_EQ(seen.empty() ? "none" : seen, GetParam().firstExchange);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(Answer(line->Exchange(kReadTestWord, 500)), kTestWordAnswer);
  const auto faults = sim->LogData("FAULT");
  ASSERT_EQ(faults.size(), 1u);
  // The log line names the fault and the request it hit, or for answer faults the answer it
  // changed.
  EXPECT_EQ(faults[0], GetParam().logLine);
}

// "drop 1 0x10" limits the drop to command 0x10. A prefix is hex without spaces and must match the
// start of the request. "short 1 2" removes two bytes, leaving 10 00. fail answers with status 06
// in place of the answer, and pending-only sends only the pending 10 01. corrupt and truncate
// leave no frame that passes the receiver.
INSTANTIATE_TEST_SUITE_P(
    Table, FaultInjection,
    ::testing::Values(FaultCase{"Drop", "drop 1", "none", "drop 10 00 10 00"},
                      FaultCase{"DropOfOneCommand", "drop 1 0x10", "none", "drop 10 00 10 00"},
                      FaultCase{"Fail", "fail 0x10 0x06", "10 06", "fail 10 00 10 00"},
                      FaultCase{"PendingOnly", "pending-only 1", "10 01", "pending-only 10 00 10 00"},
                      FaultCase{"Corrupt", "corrupt 1", "none", "corrupt 10 00 EF BE"},
                      FaultCase{"Truncate", "truncate 1", "none", "truncate 10 00 EF BE"},
                      FaultCase{"Short", "short 1", "10 00 EF", "short 10 00 EF BE"},
                      FaultCase{"DropOfMatchingRequests", "drop 1 prefix=1000", "none", "drop 10 00 10 00"},
                      FaultCase{"ShortAnswerToMatchingRequests", "short 1 2 prefix=100010", "10 00",
                                "short 10 00 10 00"},
                      FaultCase{"Duplicate", "duplicate 1", "10 00 EF BE | 10 00 EF BE", "duplicate 10 00 EF BE"},
                      FaultCase{"LateAnswer", "delay 300", "none", "delay 300 10 00 EF BE"}),
    [](const auto& info) { return std::string(info.param.name); });

// "long 1 3" lengthens one answer by three bytes, to 4 + 3 = 7, inside a frame the line still
// accepts, with the real answer first.
TEST_F(Simulator, LongAnswerKeepsItsFrame) {
  Start();
  ASSERT_EQ(sim->Control("long 1 3"), "OK");
  auto answer = line->Exchange(kReadTestWord);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->size(), 7u);
  EXPECT_EQ(ToHex(Bytes(answer->begin(), answer->begin() + 4)), kTestWordAnswer);
}

TEST_F(Simulator, FailCanSkipToTheThirdMatchingRequest) {
  Start();
  // Only requests starting 31 00 11 match, which the write starting 31 00 12 does not. The next
  // two matches are skipped, the third gets status 06, and the count of 1 lets the fifth through.
  ASSERT_EQ(sim->Control("fail 0x31 0x06 1 skip=2 prefix=310011"), "OK");
  const char* expected[] = {"31 00", "31 00", "31 00", "31 06", "31 00"};
  const char* requests[] = {"31 00 12 00 01", "31 00 11 00 01", "31 00 11 00 02", "31 00 11 00 03",
                            "31 00 11 00 04"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Answer(line->Exchange(FromHex(requests[i]))), expected[i]) << i;
  // Memory holds the value of the last write, 04.
  EXPECT_EQ(sim->Control("peek 0x1100 1"), "OK 04");
}

// The erase answers twice, first pending 23 01, then final 23 00. A request sent between them is
// answered only after the final answer, and the drive logs it as OVERLAP.
TEST_F(Simulator, PendingAnswerKeepsRequestOrderAndLogsOverlap) {
  Start();
  line->Send(FromHex("23 00 00 01"));  // erase the first flash sector: 300 ms
  EXPECT_EQ(Answer(line->Receive()), "23 01");
  line->Send(kReadTestWord);  // while the final answer is still owed
  EXPECT_EQ(Answer(line->Receive()), "23 00");
  EXPECT_EQ(Answer(line->Receive()), kTestWordAnswer);
  EXPECT_EQ(sim->LogData("OVERLAP"), std::vector<std::string>{"10 00 10 00"});
  EXPECT_EQ(sim->LogData("TX"), (std::vector<std::string>{"23 01", "23 00", kTestWordAnswer}));
}

TEST_F(Simulator, HangUpAndReopen) {
  Start();
  ASSERT_EQ(Answer(line->Exchange(kReadTestWord)), kTestWordAnswer);
  // A request cut by the hang-up: a stray byte first, whose GARBAGE line shows
  // that the drive has read up to the start byte.
  line->Write(FromHex("00 A5 04 20 10 00"));
  // The GARBAGE line for the stray 00 appears once the receiver reaches the start byte. Waiting
  // for it, for up to 2 s, makes sure the partial frame is inside the drive before the hang-up.
  const auto deadline = Clock::now() + std::chrono::seconds(2);
  while (sim->Log("GARBAGE").empty() && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_FALSE(sim->Log("GARBAGE").empty());
  std::string reply;
  // hangup 300 runs on its own thread while the test inspects the hung-up line. Its reply, read
  // after join, must name a /dev/pts path.
  std::thread control([&] { reply = sim->Control("hangup 300"); });
  // The old line must see the hang-up within 2 s.
  EXPECT_TRUE(line->WaitHangUp(2000));
  // No path while the line is down: the pty number it named is free for the
  // next process that opens a pty, and a reopen must not land there.
  struct stat st {};
  EXPECT_NE(lstat(sim->Link().c_str(), &st), 0) << "the link outlived its line";
  EXPECT_EQ(sim->ControlOnce("garbage 00"), "ERR the line is hung up");
  EXPECT_EQ(sim->ControlOnce("hangup"), "ERR the line is hung up");
  control.join();
  ASSERT_EQ(reply.rfind("OK /dev/pts/", 0), 0u) << reply;
  LineClient again(sim->Link());
  ASSERT_TRUE(again.IsOpen());
  // The partial frame from before the hang-up is dropped on reopen, so the new request parses and
  // no BADCS line appears.
  EXPECT_EQ(Answer(again.Exchange(kReadTestWord)), kTestWordAnswer) << "the new line starts with a new frame";
  EXPECT_EQ(sim->Log("BADCS").size(), 0u);
  EXPECT_EQ(sim->Log("HANGUP").size(), 1u);
  // One OPEN per line: the first start and the reopen.
  EXPECT_EQ(sim->Log("OPEN").size(), 2u);
}

struct Ending {
  const char* name;
  int signal;  // 0: the control command quit
};
void PrintTo(const Ending& c, std::ostream* os) { *os << c.name; }

class Termination : public Simulator, public ::testing::WithParamInterface<Ending> {};

// Every ending must exit with status 0 and remove both the link and the control socket path.
TEST_P(Termination, IsCleanAndRemovesLinkAndSocket) {
  Start();
  ASSERT_EQ(Answer(line->Exchange(kReadTestWord)), kTestWordAnswer);
  if (GetParam().signal == 0) {
    ASSERT_EQ(sim->Control("quit"), "OK");
  }
  // Terminate returns the exit status. After quit it is called with 0, otherwise with the signal.
  EXPECT_EQ(sim->Terminate(GetParam().signal == 0 ? 0 : GetParam().signal), 0);
  struct stat st;
  EXPECT_NE(lstat(sim->Link().c_str(), &st), 0);
  EXPECT_NE(lstat(sim->ControlPath().c_str(), &st), 0);
}

INSTANTIATE_TEST_SUITE_P(Ways, Termination,
                         ::testing::Values(Ending{"Sigterm", SIGTERM}, Ending{"Sigint", SIGINT}, Ending{"Quit", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The termios control command reports the line as its user configured it, so changes made on the
// client's fd show up there.
TEST_F(Simulator, TermiosReportsWhatTheProgramConfigured) {
  Start();
  EXPECT_EQ(sim->Control("termios"), "OK speed=38400 csize=8 parity=none stop=1 raw=1 crtscts=0 ixon=0");
  termios t{};
  tcgetattr(line->Fd(), &t);
  // A pseudo-terminal always keeps 8 data bits without parity; the rest it stores.
  t.c_cflag |= CSTOPB | CRTSCTS;
  t.c_iflag |= IXON;
  // ICANON makes the report say raw=0.
  t.c_lflag |= ICANON;
  // cfsetspeed sets the input and output speed together.
  cfsetspeed(&t, B9600);
  tcsetattr(line->Fd(), TCSANOW, &t);
  EXPECT_EQ(sim->Control("termios"), "OK speed=9600 csize=8 parity=none stop=2 raw=0 crtscts=1 ixon=1");
}

TEST_F(Simulator, ReceiverLogsWhatItDropped) {
  Start();
  // The three stray bytes form one run, logged as a single GARBAGE 3.
  line->Write(FromHex("00 11 22"));
  line->Write(FromHex("A5 02 00 10 03"));  // bad checksum
  line->Write(FromHex("A5 00 00"));        // zero length
  EXPECT_EQ(Answer(line->Exchange(kReadTestWord)), kTestWordAnswer);
  EXPECT_EQ(sim->LogData("GARBAGE"), std::vector<std::string>{"3"});
  EXPECT_EQ(sim->LogData("BADCS"), std::vector<std::string>{"A5 02 00 10 03"});
  EXPECT_EQ(sim->Log("ZERO").size(), 1u);
  // Only the final valid request counts as rx, and its answer as the one tx. The dropped input
  // counts under badcs, garbage and zero.
  EXPECT_NE(sim->Control("stats").find("rx=1 tx=1 ev=0 badcs=1 garbage=3 zero=1 overlap=0"), std::string::npos);
}

// The garbage bytes and the event frame reach the line in the order they were commanded. Event 87
// 00 goes out as A5 02 87 87 00, with checksum 0x87 + 0x00.
TEST_F(Simulator, SplitEventsAndGarbageReachTheLineInOrder) {
  Start();
  ASSERT_EQ(sim->Control("split on"), "OK");
  ASSERT_EQ(sim->Control("garbage 00FF"), "OK");
  ASSERT_EQ(sim->Control("event 8700"), "OK");
  EXPECT_EQ(ToHex(line->ReadRaw(7, 1000)), "00 FF A5 02 87 87 00");
  EXPECT_EQ(Answer(line->Exchange(kReadTestWord)), kTestWordAnswer);
  EXPECT_EQ(sim->LogData("EV"), std::vector<std::string>{"87 00"});
}

TEST_F(Simulator, ControlSocketSurvivesBadInputAndManyClients) {
  Start();
  for (const char* bad :
       {"", "frobnicate", "drop", "drop many", "drop 0", "fail 0x10", "split maybe", "peek 0x050000 2",
        "poke 0x1000 ABC", "option flash=nand", "status running=2", "\"unterminated"}) {
    // Every bad command gets a reply that starts with "ERR ".
    EXPECT_EQ(sim->Control(bad).rfind("ERR ", 0), 0u) << bad;
  }
  // An option line with one bad setting is refused whole, and the reply names the bad setting.
  EXPECT_EQ(sim->Control("option latency_ms=5 flash=nand"), "ERR option flash: expects and, strict or overwrite");
  // A 70000-character line is refused as too long, and the socket keeps answering afterwards.
  EXPECT_EQ(sim->Control(std::string(70000, 'x')), "ERR line too long");
  // Nothing of the refused commands took effect.
  EXPECT_EQ(Answer(line->Exchange(kReadTestWord)), kTestWordAnswer);
  // No refused command left a FAULT or CTRL line in the log.
  EXPECT_TRUE(sim->Log("FAULT").empty());
  EXPECT_TRUE(sim->Log("CTRL").empty());

  // Several clients at once, each with several commands in one write.
  std::vector<int> clients;
  // All eight clients connect and write their three commands before any reply is read, so the
  // simulator must serve several open connections at once.
  for (int i = 0; i < 8; ++i) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, sim->ControlPath().c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // The address is 1200 + i in decimal, written after 0x and so read as hex. Client 3 sends
    // "poke 0x1203 03" and "peek 0x1203 1".
    const std::string lines = "poke 0x" + std::to_string(1200 + i) + " " + simtest::ToHex({uint8_t(i)}) +
                              "\npeek 0x" + std::to_string(1200 + i) + " 1\nmark client\n";
    ASSERT_EQ(write(fd, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
    clients.push_back(fd);
  }
  for (int i = 0; i < 8; ++i) {
    std::string replies;
    // Reads one byte at a time until the newlines of all three replies have arrived.
    while (std::count(replies.begin(), replies.end(), '\n') < 3) {
      char c;
      ASSERT_EQ(read(clients[i], &c, 1), 1);
      replies += c;
    }
    // For i below 10, "0" + i equals the one-byte hex that peek returns.
    EXPECT_EQ(replies, "OK\nOK 0" + std::to_string(i) + "\nOK\n");
    close(clients[i]);
  }
  // Each client's mark command leaves one MARK line.
  EXPECT_EQ(sim->Log("MARK").size(), 8u);
}

TEST_F(Simulator, BaudPacingAndSpeedCheck) {
  Start({"--baud", "38400"});
  const auto sent = Clock::now();
  // A read of 253 bytes at 0x001100, with a 2 s timeout.
  auto answer = line->Exchange({0x30, 0x00, 0x11, 0x00, 253}, 2000);
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->size(), 255u);
  // Request 8 bytes, answer 258 bytes: 266 bytes of 10 bit times at 38400 baud.
  EXPECT_GE(ms, 266 * 10 * 1000.0 / 38400 - 1.0);
  EXPECT_TRUE(sim->Log("BAUD").empty());

  // A client speed that differs from the configured one still gets answers, but it leaves one BAUD
  // line with both speeds.
  line->SetSpeed(B9600);
  EXPECT_EQ(Answer(line->Exchange(kReadTestWord)), kTestWordAnswer);
  EXPECT_EQ(sim->LogData("BAUD"), std::vector<std::string>{"38400 9600"});
  ASSERT_EQ(sim->Control("option baud_check=drop"), "OK");
  // With baud_check=drop, a request at the wrong speed gets no answer within 200 ms.
  EXPECT_EQ(Answer(line->Exchange(kReadTestWord, 200)), "none");
}

TEST(SimulatorCommandLine, RefusesBadArgumentsAndImages) {
  SimulatorProcess noLink({"--link"});
  EXPECT_FALSE(noLink.Ready());
  EXPECT_EQ(noLink.Terminate(0), 2);
  EXPECT_NE(noLink.Stderr().find("usage: drivesim --link PATH"), std::string::npos);

  SimulatorProcess badImage({}, "region a 0 0xFF ram\nfill 0x100 00\n");
  EXPECT_FALSE(badImage.Ready());
  EXPECT_EQ(badImage.Terminate(0), 1);
  EXPECT_EQ(badImage.Stderr(),
            "drivesim: image " + badImage.Dir() + "/image.img:2: bytes at 0x000100 (1 bytes) are not all mapped\n");
}

}  // namespace
