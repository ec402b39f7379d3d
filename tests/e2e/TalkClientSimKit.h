#pragma once
// The talk client against the drive simulator: the program's talk server,
// a connection logged in to the simulated drive, and an actor, with the
// main scheduler stepped by the test thread.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "talk/BasicTalkPatterns.h"
#include "talk/PortMap.h"
#include "talk/RsDriver.h"
#include "talk/TalkConnection.h"
#include "talk/TalkServer.h"
#include "tests/drivesim/SimulatorProcess.h"
#include "tests/talk/TalkLoopKit.h"

// A drive with 4-byte addresses, 4-byte words, word addressing and small
// messages, to see that nothing assumes the default drive.
inline const char* const kWideDrive = R"(drive version=0x20 asize=4 wsize=4 step=1 maxmsg=40 flashbase=0x010000 name=WIDE info=1,0x0203,0,0
region user 0x001000 0x001FFF ram
region flash 0x010000 0x01FFFF flash sector=0x10000
)";

class TalkClientOverSimulator : public TalkLoopKit {
 public:
  explicit TalkClientOverSimulator(const std::string& image = {}, const std::vector<std::string>& args = {},
                                   uint32_t baud = 38400)
      : sim(args, image) {
    client.SetServerAddress(server->TransactionNode(), 0);
    if (!sim.Ready()) return;
    TPortMap::Program().Set("COM1", sim.Link());
    server->AddPort("COM1", std::make_unique<TRsDriver>(1, baud));
    server->SetAnswerTimeouts(1000, 5000);
    connection.Configure("COM1", "", true);
    bool wait = false;
    connection.StartConnection(wait);
    PumpUntil([&] { return connection.ConnectionState() != 1; }, 5000);
  }
  ~TalkClientOverSimulator() {
    actor.reset();
    server->Stop();
  }
  bool LoggedIn() const { return connection.ConnectionState() == 2 && connection.Online(); }  // Started
  // Sends the actor's records and waits for their results.
  bool RunBatch() {
    actor->Execute();
    return PumpUntil([&] { return !actor->IsBusy(); }, 8000);
  }
  // One record, run on its own; its result.
  uint8_t RunOne(const std::function<void()>& put) {
    actor->Clear();
    put();
    if (!RunBatch()) return 0xEE;
    return actor->GetError();
  }

  std::unique_ptr<TTalkServer> server = std::make_unique<TTalkServer>();
  simtest::SimulatorProcess sim;
  TTalkConnection connection{&client};
  TBasicTalkPatterns p{connection};
  std::unique_ptr<TTalkActor> actor = client.GetActor();
};


// The simulator's default drive, logged in.
class DefaultDrive : public ::testing::Test, public TalkClientOverSimulator {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sim.Ready()) << sim.Stderr();
    ASSERT_TRUE(LoggedIn()) << connection.ErrorText();
  }
};

