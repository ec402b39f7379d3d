// What a CLIENT's talk requests get once the link to the SERVER is gone:
// the talk server's own refusals, so actors and connections end instead of
// waiting. First the answers as text, then a real link that cannot reach
// its server, with an actor and a talk connection behind it.
#include <gtest/gtest.h>

#include <string>

#include "platform/TcpSocket.h"
#include "runtime/MxRemoteNode.h"
#include "talk/BasicTalkPatterns.h"
#include "talk/LostLinkAnswer.h"
#include "talk/TalkConnection.h"
#include "tests/talk/TalkLoopKit.h"

namespace {

class LostLink : public ::testing::Test, public TalkLoopKit {
 protected:
  void SetUp() override { client.SetServerAddress(4, 22); }
  // The answer to a request to that node, "-" for none.
  std::string Answer(uint16_t node, const std::string& body) {
    std::string reply;
    return AnswerForLostLink(client, {9, node, 3, body}, reply) ? reply : "-";
  }
};

TEST_F(LostLink, EveryTransactionLineFailsAndControlMessagesSayWhy) {
  EXPECT_EQ(Answer(4, "2\t7\t4\t10\t0\t10\t0\r4\t7\t5\t30\t0\t20\t0\t2\rFF\t7\t1\t1"), "2\tB2\r4\tB2\rFF\tB2");
  EXPECT_EQ(Answer(5, "OpenDevice\tCOM1\t5"), "OpenDevice\tERROR\tremote connection closed");
  EXPECT_EQ(Answer(5, "CloseDevice\t7"), "CloseDevice\tERROR\tremote connection closed");
  EXPECT_EQ(Answer(5, ""), "ERROR\tERROR\tremote connection closed");
  EXPECT_EQ(Answer(6, "anything"), "-") << "not the talk server's: dropped";
}

TEST_F(LostLink, ActorsAndConnectionsFinishWhenTheServerCannotBeReached) {
  // A port that was free a moment ago: the connection is refused.
  const std::string port =
      std::to_string(platform::TcpSocket::Listen("127.0.0.1", "0").LocalPort());
  TMxRemoteNode node;
  node.SetLostLinkAnswer([this](const TMxRemoteRequest& request, std::string& body) {
    return AnswerForLostLink(client, request, body);
  });
  client.SetServerAddress(0, 22);
  node.Connect("22", port, "127.0.0.1");

  TTalkConnection connection(&client);
  std::vector<std::string> shown;
  SetTalkErrorDisplay([&](const std::string& text) { shown.push_back(text); });
  connection.Configure("COM1", "", true);
  bool wait = false;
  connection.StartConnection(wait);
  EXPECT_TRUE(PumpUntil([&] { return connection.ConnectionState() == 4; })) << "Error, not Starting for ever";
  EXPECT_EQ(shown, std::vector<std::string>{"remote connection closed"});
  SetTalkErrorDisplay(nullptr);

  connection.ApplyDescription(Description(3, 2, 2, 255));
  TBasicTalkPatterns patterns{connection};
  std::unique_ptr<TTalkActor> actor = client.GetActor();
  int done = 0;
  actor->OnDone = [&](TTalkActor&) { ++done; };
  patterns.ReadWord.Put(*actor, 0x1000, 1);
  patterns.ReadWord.Put(*actor, 0x1002, 2);
  actor->Execute();
  ASSERT_TRUE(PumpUntil([&] { return done == 1; }));
  EXPECT_EQ(actor->GetError(), 0xB2);
  actor->Next();
  EXPECT_EQ(actor->GetError(), 0xB2);
  EXPECT_EQ(node.PendingRequests(), 0u);
  client.ReturnActor(std::move(actor));
}

}  // namespace
