// SERVER and CLIENT as two real programs on loopback: the server owns the
// simulated drive's line, the client reaches the drive only through it
// (its own COM1 leads nowhere) and must see it as a local program would.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "tests/drivesim/SimulatorProcess.h"
#include "tests/e2e/ServerProgramKit.h"

namespace {

namespace fs = std::filesystem;
const std::string kProgram = DRAVONETH_BIN;

// Logs in the shipped "Serial" profile on PORT as "Box1"; results are added
// to Res with `Put` and saved at the end.
std::string Prologue(const std::string& port) {
  return "/Res 0 carr def /Put [B Res exch add ] def "
         "/d Device def 'PortName' '" + port + "' 1 'Box1' 'Serial' d.CreateDevice /t 'Box1' TalkInterface def\n";
}

// 300 bytes as hexadecimal text.
std::string BlockText() {
  std::string text;
  for (int i = 0; i < 300; ++i) {
    text += "0123456789ABCDEF"[(i * 7) % 16];
    text += "FEDCBA9876543210"[i % 16];
  }
  return text;
}

// A word, a block of 300 bytes there and back, and the program started and stopped.
const std::string kJob =
    "4100 17185 t.WriteMemory t.GetResult Put 4100 t.ReadMemory t.GetResult Put t.GetData Put "
    "/w 'Box1' BlockWriter def /r 'Box1' BlockReader def /Bytes '" + BlockText() + "' def "
    "25600 Bytes false w.WriteBlock w.GetResult Put 25600 150 r.ReadBlock r.GetResult Put "
    "300 r.GetHexData Bytes eq Put "
    "73728 t.StartProgram t.GetResult Put t.StopProgram t.GetResult Put";
const std::string kJobResult = "[A 0 0 17185 0 0 #1 0 0 ] ";

// Reads the word at $1004 `n` times; stops at the first error with 'lost'.
std::string ReadLoop(int n) {
  return std::to_string(n) +
         " [B 4100 t.ReadMemory t.GetResult 0 ne [B 'drive line lost' raisese ] if t.GetData Put ] repeat";
}

class RemoteOverSimulator : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sim.Ready()) << sim.Stderr();
    dir = fs::temp_directory_path() / ("dv-remote-" + std::to_string(getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // A SERVER program on a free loopback port with COM1 (and COM2) on
  // simulators; the port it listens on, or 0.
  int StartServer(const std::string& portMap) {
    server = std::make_unique<ServerProgram>(kProgram, portMap);
    return server->Port();
  }
  // A program with the script `body` after the prologue: CLIENT of the
  // server at `port` when given, else local on the simulator `drive`.
  std::unique_ptr<ChildProgram> StartScript(const std::string& name, const std::string& body, int port,
                                            const std::string& line = "COM1",
                                            simtest::SimulatorProcess* drive = nullptr) {
    const fs::path out = dir / (name + ".stx");
    fs::remove(out);
    std::ofstream(dir / (name + ".sct")) << "[B " << Prologue(line) << body << "\n'file://" << out.string()
                                         << "' Res saveobj ]\n";
    std::vector<std::string> args{"-NoForm", "-NoAuto", "-Script:" + (dir / (name + ".sct")).string()};
    if (port != 0) args.insert(args.begin(), {"CLIENT", "127.0.0.1:" + std::to_string(port)});
    // A client that opened a line itself would find none here.
    const std::string portMap =
        port != 0 ? "COM1=/nonexistent/line,COM2=/nonexistent/line" : "COM1=" + (drive ? drive : &sim)->Link();
    return std::make_unique<ChildProgram>(kProgram, args, std::vector<std::string>{"DRAVONETH_PORTMAP=" + portMap});
  }
  // Lets the program run until the drive has seen n requests.
  bool WaitForRequests(ChildProgram& program, size_t n) {
    for (int i = 0; i < 400 && sim.LogData("RX").size() < n; ++i) program.Drain(25);
    return sim.LogData("RX").size() >= n;
  }
  std::string Saved(const std::string& name) {
    std::ifstream in(dir / (name + ".stx"));
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }
  // The requests in the simulator's frame log, without the status
  // service's polls (command 03), which come by the clock. (The drive's
  // answers hold values that change by themselves.)
  static std::vector<std::string> Frames(simtest::SimulatorProcess& drive) {
    std::vector<std::string> frames;
    for (const std::string& data : drive.LogData("RX"))
      if (data.rfind("03 ", 0) != 0) frames.push_back(data);
    return frames;
  }

  simtest::SimulatorProcess sim;
  std::unique_ptr<ServerProgram> server;
  fs::path dir;
};

TEST_F(RemoteOverSimulator, AClientWorksWithTheDriveAsALocalProgramDoes) {
  simtest::SimulatorProcess local;
  ASSERT_TRUE(local.Ready()) << local.Stderr();
  {
    // The local run on a simulator of its own, for the frames to compare.
    auto p = StartScript("local", kJob, 0, "COM1", &local);
    ASSERT_EQ(p->Wait(20000), 0) << p->Stderr();
  }
  ASSERT_EQ(Saved("local"), kJobResult);
  const int port = StartServer("COM1=" + sim.Link());
  ASSERT_NE(port, 0) << server->Stderr();
  auto client = StartScript("remote", kJob, port);
  ASSERT_EQ(client->Wait(20000), 0) << client->Stderr() << "\n--- server:\n" << server->Stderr();
  EXPECT_EQ(Saved("remote"), kJobResult);
  const auto remoteFrames = Frames(sim), localFrames = Frames(local);
  const auto differ = std::mismatch(remoteFrames.begin(), remoteFrames.end(), localFrames.begin(), localFrames.end());
  EXPECT_TRUE(differ.first == remoteFrames.end() && differ.second == localFrames.end())
      << "the drive sees the same requests; first difference at frame " << (differ.first - remoteFrames.begin()) << ": "
      << (differ.first == remoteFrames.end() ? "(end)" : *differ.first) << " remote, "
      << (differ.second == localFrames.end() ? "(end)" : *differ.second) << " local";
  EXPECT_NE(client->Stderr().find("Started as CLIENT"), std::string::npos);
  EXPECT_TRUE(server->WaitForText("Remote server: accepted 127.0.0.1 as domain 100", 1000)) << server->Stderr();
}

TEST_F(RemoteOverSimulator, TwoClientsAtOnceEachGetTheirOwnDomainAndAnswers) {
  simtest::SimulatorProcess second;
  ASSERT_TRUE(second.Ready()) << second.Stderr();
  ASSERT_EQ(sim.Control("poke 0x1004 1111"), "OK");
  ASSERT_EQ(second.Control("poke 0x1004 2222"), "OK");
  const int port = StartServer("COM1=" + sim.Link() + ",COM2=" + second.Link());
  ASSERT_NE(port, 0) << server->Stderr();
  auto a = StartScript("a", ReadLoop(40), port, "COM1");
  auto b = StartScript("b", ReadLoop(40), port, "COM2");
  ASSERT_EQ(a->Wait(20000), 0) << a->Stderr();
  ASSERT_EQ(b->Wait(20000), 0) << b->Stderr();
  std::string ones = "[A", twos = "[A";
  for (int i = 0; i < 40; ++i) {
    ones += " 4369";
    twos += " 8738";
  }
  EXPECT_EQ(Saved("a"), ones + " ] ");
  EXPECT_EQ(Saved("b"), twos + " ] ");
  for (const char* line : {"as domain 100", "as domain 101"})
    EXPECT_TRUE(server->WaitForText(line, 1000)) << line << "\n" << server->Stderr();
}

// The server goes while a client's script reads: the client's requests are
// answered with errors at once, its script fails, and it ends.
TEST_F(RemoteOverSimulator, ALostServerFailsTheClientsRequestsInsteadOfHangingThem) {
  const int port = StartServer("COM1=" + sim.Link());
  ASSERT_NE(port, 0) << server->Stderr();
  auto client = StartScript("lost", ReadLoop(1000000), port);
  ASSERT_TRUE(WaitForRequests(*client, 20)) << client->Stderr();
  server->Signal(SIGKILL);
  EXPECT_EQ(client->Wait(10000), 2) << client->Stderr();
  EXPECT_NE(client->Stderr().find("remote connection closed"), std::string::npos) << client->Stderr();
  EXPECT_NE(client->Stderr().find("drive line lost"), std::string::npos) << client->Stderr();
}

// A client that vanishes without logging out leaves no open port behind:
// the next client logs in on the same line.
TEST_F(RemoteOverSimulator, TheServerClosesTheDevicesOfAVanishedClient) {
  const int port = StartServer("COM1=" + sim.Link());
  ASSERT_NE(port, 0) << server->Stderr();
  auto first = StartScript("first", ReadLoop(1000000), port);
  ASSERT_TRUE(WaitForRequests(*first, 10)) << first->Stderr();
  first->Signal(SIGKILL);
  first->Wait(5000);
  ASSERT_TRUE(server->WaitForText("COM1 closed, its remote client (domain 100) is gone", 5000)) << server->Stderr();
  ASSERT_EQ(sim.Control("poke 0x1004 3412"), "OK");
  auto next = StartScript("next", ReadLoop(1), port);
  EXPECT_EQ(next->Wait(20000), 0) << next->Stderr();
  EXPECT_EQ(Saved("next"), "[A 4660 ] ");
  EXPECT_TRUE(server->WaitForText("as domain 101", 1000)) << "a fresh domain first";
}

}  // namespace
