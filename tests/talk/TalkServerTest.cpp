#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "runtime/MessageText.h"
#include "runtime/MxBuffer.h"
#include "runtime/MxMessage.h"
#include "runtime/MxMessageDispatcher.h"
#include "runtime/MxQueue.h"
#include "talk/PortMap.h"
#include "talk/RsDriver.h"
#include "talk/TalkServer.h"
#include "tests/talk/FakeRsDrive.h"
#include "tests/talk/TalkClientKit.h"

namespace {

using namespace std::chrono_literals;

using Kit = TalkClientKit;
std::string Bytes(std::initializer_list<int> values) { return Kit::Bytes(values); }

// A drive that answers read word (0x10) with 0x1234, pends on write flash
// (0x12), never answers 0x99 and answers login with a short identification.
std::vector<FakeAnswer> TypicalDrive(const std::string& request) {
  switch (static_cast<uint8_t>(request[0])) {
    case 0x10:
      return {{Bytes({0x10, 0x00, 0x34, 0x12})}};
    case 0x12:
      return {{Bytes({0x12, 0x01})}, {Bytes({0x12, 0x00}), 1500}};
    case 0x99:
      return {};
    default:
      return {{std::string(1, request[0]) + '\0'}};
  }
}

class TalkServerFixture : public ::testing::Test, public TalkClientKit {
 protected:
  void SetUp() override {
    TPortMap::Program().Set("COM1", driveA.SlavePath());
    TPortMap::Program().Set("COM2", driveB.SlavePath());
    server->AddPort("COM1", std::make_unique<TRsDriver>(1, 38400));
    server->AddPort("COM2", std::make_unique<TRsDriver>(2, 38400));
    // Long enough for a loaded machine, short enough for a silent drive.
    server->SetAnswerTimeouts(1000, 5000);
  }

  FakeRsDrive driveA{TypicalDrive};
  FakeRsDrive driveB{TypicalDrive};
};

TEST_F(TalkServerFixture, TransactionQueueIsTheFirstNode) { EXPECT_EQ(server->TransactionNode(), 0); }

TEST_F(TalkServerFixture, ControlMessagesAndTheirErrors) {
  EXPECT_EQ(Open("COM1"), "OpenDevice\tOK\t0");
  EXPECT_EQ(lastTag, 7) << "the reply carries the request's tag";
  EXPECT_EQ(Open("COM1"), "OpenDevice\tERROR\tTalkServer: port COM1 is occupied");
  EXPECT_EQ(Open("COM9"), "OpenDevice\tERROR\tTalkServer: port COM9 is unknown");
  EXPECT_EQ(Open("COM2:1"), "OpenDevice\tERROR\tTalkServer: index 1 at port 'COM2' is out of range");
  EXPECT_EQ(Open("COM1:0"), "OpenDevice\tERROR\tTalkServer: port COM1:0 is occupied")
      << "the slot is held under another name";
  EXPECT_EQ(Ask(server->ControlNode(), {{"CloseDevice", "7"}}),
            "CloseDevice\tERROR\tTalkServer.CloseDevice: device doesn't exist");
  EXPECT_EQ(Ask(server->ControlNode(), {{"Reboot"}}), "Reboot\tERROR\tunknown command");
}

TEST_F(TalkServerFixture, HandlesAreNeverReused) {
  EXPECT_EQ(Open("COM1"), "OpenDevice\tOK\t0");
  EXPECT_EQ(Open("COM2:0"), "OpenDevice\tOK\t1");
  EXPECT_EQ(Ask(server->ControlNode(), {{"CloseDevice", "0"}}), "CloseDevice\tOK");
  EXPECT_EQ(Open("COM1"), "OpenDevice\tOK\t2") << "the port reopens and the handle is new";
  EXPECT_EQ(Ask(server->TransactionNode(), {{"1", "1", "4", "10", "0", "10", "0"}}), "1\t0\t4\t10\t0\t34\t12")
      << "the second device kept its handle";
}

TEST_F(TalkServerFixture, EachTransactionGetsItsResultLine) {
  Open("COM1");
  const std::string reply = Ask(server->TransactionNode(), {
                                                              {"A1", "0", "4", "10", "0", "10", "0"},
                                                              {"A2", "0", "1", "99"},
                                                              {"A3", "0", "3", "11", "2", "3"},
                                                              {"A4", "7", "1", "10"},
                                                              {"A5", "0", "2", "10"},
                                                              {"A6", "0", "0"},
                                                              {"A7", "0", "1", "1FF"},
                                                              {"A8", "0", "4", "10", "0", "10", "0"},
                                                          });
  EXPECT_EQ(reply,
            "A1\t0\t4\t10\t0\t34\t12\r"  // answered
            "A2\tB2\r"                    // the drive stays silent
            "A3\t0\t2\t11\t0\r"           // the next one is fine again
            "A4\tB0\r"                    // no such device
            "A5\tBF\r"                    // fewer bytes than announced
            "A6\tBF\r"                    // an empty request is not sent
            "A7\tBF\r"                    // not a byte
            "A8\t0\t4\t10\t0\t34\t12");
  // Malformed lines never reach the drive; after the silent one the drive is
  // asked for its status first, so a late answer cannot pass for the next.
  EXPECT_EQ(driveA.Requests(), (std::vector<std::string>{Bytes({0x10, 0x00, 0x10, 0x00}), Bytes({0x99}),
                                                         Bytes({0x03, 0x00}), Bytes({0x11, 0x02, 0x03}),
                                                         Bytes({0x10, 0x00, 0x10, 0x00})}));
}

TEST_F(TalkServerFixture, PendingAnswerExtendsTheWait) {
  Open("COM1");
  // 1500 ms to the final answer: longer than the answer timeout.
  EXPECT_EQ(Ask(server->TransactionNode(), {{"5", "0", "6", "12", "0", "1", "0", "AA", "55"}}), "5\t0\t2\t12\t0");
}

TEST_F(TalkServerFixture, ClosingADeviceDuringItsTransactionIsSafe) {
  Open("COM1");
  TMessageWriter writer;
  TMxMessage* m = writer.NewMessage();
  writer.PutCommand("9");
  for (const char* p : {"0", "6", "12", "0", "1", "0", "AA", "55"}) writer.PutParameter(p);  // pends 1.5 s
  m->SetAddress(server->TransactionNode(), 0, 3);
  client.SendMessage(m);
  std::this_thread::sleep_for(100ms);  // the worker now waits for the final answer
  EXPECT_EQ(Ask(server->ControlNode(), {{"CloseDevice", "0"}}), "CloseDevice\tOK");
  const std::string result = Await(8000);
  EXPECT_EQ(result.substr(0, 2), "9\t") << "the transaction still gets its result line";
  EXPECT_EQ(Kit::ResultOf(Transact(0, Bytes({0x10, 0x00, 0x10, 0x00}))), "B0") << "the handle is gone";
  EXPECT_EQ(Open("COM1"), "OpenDevice\tOK\t1") << "and the port can be opened again";
}

TEST_F(TalkServerFixture, FramesNobodyAwaitsGoToTheClientAsNotifications) {
  Open("COM1");
  setAsideNotifications = false;
  driveA.SendUnsolicited(Bytes({0x40, 0x00, 0x01}));
  EXPECT_EQ(Await(2000), Bytes({0x40, 0x00, 0x01}));
  EXPECT_EQ(lastTag, 5) << "the notification tag given at OpenDevice";
}

// A drive that holds its answer until the other drive got its request: a
// server that served one drive at a time would never let that happen.
TEST_F(TalkServerFixture, TwoDrivesAreServedAtOnce) {
  std::atomic<bool> otherWasAsked{false};
  FakeRsDrive waiting([&](const std::string& request) -> std::vector<FakeAnswer> {
    for (int i = 0; i < 1000 && driveB.Requests().empty(); ++i) std::this_thread::sleep_for(1ms);
    otherWasAsked = !driveB.Requests().empty();
    return {{std::string(1, request[0]) + '\0'}};
  });
  server->Stop();
  server = std::make_unique<TTalkServer>();
  TPortMap::Program().Set("COM1", waiting.SlavePath());
  server->AddPort("COM1", std::make_unique<TRsDriver>(1, 38400));
  server->AddPort("COM2", std::make_unique<TRsDriver>(2, 38400));
  server->SetAnswerTimeouts(3000, 3000);
  client.LogOff();
  client.LogOn();
  Open("COM1");
  Open("COM2");
  TMessageWriter writer;
  for (int handle : {0, 1}) {
    TMxMessage* message = writer.NewMessage();
    writer.PutCommand("1");
    for (const char* p : {handle == 0 ? "0" : "1", "6", "12", "0", "1", "0", "AA", "55"}) writer.PutParameter(p);
    message->SetAddress(server->TransactionNode(), 0, static_cast<uint8_t>(handle));
    client.SendMessage(message);
  }
  EXPECT_EQ(Await(8000), "1\t0\t2\t12\t0");
  EXPECT_EQ(Await(8000), "1\t0\t2\t12\t0");
  EXPECT_TRUE(otherWasAsked) << "the second drive waited for the first";
}

}  // namespace
