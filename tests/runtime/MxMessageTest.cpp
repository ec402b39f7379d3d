/*
 * Checks the message pool and the dispatcher. The pool lends TMxMessage objects, whose bodies take
 * segments from the segment pool, and tracks each message's location as Free, Queued or Owned. The
 * dispatcher numbers logged-on nodes, registers domains and routes each message by its destination
 * node and domain. The process-wide objects are created in that order, segments first, and a
 * MessageRuntime installs all three for one test. A send made inside a delivery arrives at once,
 * and a message that cannot be delivered goes back to its pool while the sender gets an error.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "runtime/MxMessage.h"
#include "runtime/MxMessageDispatcher.h"
#include "runtime/MxQueue.h"
#include "tests/runtime/MessageTestKit.h"
#include "tests/runtime/TaskTestKit.h"

namespace {

TEST(MessagePool, ReusesMessagesWithAFreshAddressAndEmptyBody) {
  MessageRuntime rt;
  TMxMessage* m = MxGetMessage();
  TMxMessage* const first = m;
  m->SetAddress(7, 22, 9);
  m->SourceNode = 3;
  m->SourceDomain = 100;
  // 200 bytes need two 128-byte segments.
  m->SetString(std::string(200, 'x'));
  EXPECT_EQ(rt.segments->Created(), 2u);

  // The call takes the pointer by reference, returns the message with its segments and sets the
  // pointer to null. first still names the pooled object.
  MxPutMessage(m);
  EXPECT_EQ(m, nullptr) << "Put clears the caller's reference";
  EXPECT_EQ(first->Location(), TMxMessageLocation::Free);
  EXPECT_TRUE(rt.AllReturned());

  // The freed message is handed out again with its body emptied and every address field reset to
  // zero.
  TMxMessage* again = MxGetMessage();
  EXPECT_EQ(again, first);
  EXPECT_EQ(rt.messages->Created(), 1u);
  EXPECT_EQ(again->Length(), 0u);
  EXPECT_EQ(again->SourceNode, 0);
  EXPECT_EQ(again->SourceDomain, 0);
  EXPECT_EQ(again->DestNode, 0);
  EXPECT_EQ(again->DestDomain, 0);
  EXPECT_EQ(again->Tag, 0);
  // Release also clears the pointer, so the second call gets null and does nothing.
  MxReleaseMessage(again);
  MxReleaseMessage(again);  // none: nothing to do
  EXPECT_TRUE(rt.AllReturned());
}

TEST(MessagePool, RefusesAMessageThatIsQueuedFreeOrForeign) {
  MessageRuntime rt;
  // A second pool over the same segments supplies a message that belongs elsewhere.
  TMxMessagePool otherPool(*rt.segments);
  TMxQueue queue;
  TMxMessage* head = MxGetMessage();
  TMxMessage* tail = MxGetMessage();  // the last one in a queue has no successor
  queue.PutMessage(head);
  queue.PutMessage(tail);
  TMxMessage* freed = MxGetMessage();
  // stale keeps the address after MxPutMessage clears freed.
  TMxMessage* stale = freed;
  MxPutMessage(freed);
  TMxMessage* foreign = otherPool.Get();
  TMxMessage* none = nullptr;

  const struct {
    TMxMessage* message;
    const char* text;
  } cases[] = {
      {head, "TMxMessagePool.PutMessage: Message is in use"},
      {tail, "TMxMessagePool.PutMessage: Message is in use"},
      {stale, "TMxMessagePool.PutMessage: Message is already in the pool"},
      {foreign, "TMxMessagePool.PutMessage: Message belongs to another pool"},
      {none, "TMxMessagePool.PutMessage: no message"},
  };
  for (const auto& c : cases) {
    TMxMessage* m = c.message;
    EXPECT_EQ(RaisedText([&] { rt.messages->Put(m); }), c.text);
    EXPECT_EQ(m, c.message) << "a refused message stays with its caller";
  }
  EXPECT_EQ(queue.Count(), 2u);
  EXPECT_EQ(rt.messages->FreeCount(), 1u) << "the stale message is in the free list once";
  // The foreign message goes back to its own pool before otherPool is destroyed.
  otherPool.Put(foreign);
}

TEST(MessagePool, ProcessObjectsAreCreatedOnceAndInOrder) {
  // With no runtime set up, there is no process pool, and the message pool cannot be made before
  // the segment pool.
  EXPECT_EQ(RaisedText([] { MxGetMessage(); }), "MxGetMessage: message pool not created");
  EXPECT_EQ(RaisedText([] { MxCreateMessagePool(); }), "MxCreateMessagePool: buffer segment pool not created");
  {
    MessageRuntime rt;
    EXPECT_EQ(RaisedText([] { MxCreateMessagePool(); }), "MxCreateMessagePool: pool already exists");
    EXPECT_EQ(RaisedText([] { MxCreateMessageDispatcher(); }),
              "MxCreateMessageDispatcher: dispatcher already exists");
  }
  // Leaving the scope destroys the runtime, and the getters then return null.
  EXPECT_EQ(mxruntime::MessagePool(), nullptr);
  EXPECT_EQ(mxruntime::MessageDispatcher(), nullptr);
}

// ---- Dispatcher and nodes ----

TEST(MessageDispatcher, HandsOutTheLowestFreeNodeNumber) {
  MessageRuntime rt;
  std::vector<std::unique_ptr<TMxQueue>> queues;
  for (int i = 0; i < 6; ++i) {
    queues.push_back(std::make_unique<TMxQueue>());
    // With no number taken, numbers are handed out upward from 0, here 0 to 5.
    EXPECT_EQ(queues.back()->LogOn()->NodeIndex(), i);
  }
  queues[3]->LogOff();
  queues[1]->LogOff();
  EXPECT_EQ(rt.dispatcher->NodeCount(), 4u);
  TMxQueue a, b, c;
  // The freed numbers 1 and 3 are reused lowest first. Only then does numbering continue above the
  // highest number in use, at 6.
  EXPECT_EQ(a.LogOn()->NodeIndex(), 1);
  EXPECT_EQ(b.LogOn()->NodeIndex(), 3);
  EXPECT_EQ(c.LogOn()->NodeIndex(), 6);
  EXPECT_EQ(rt.dispatcher->NodeCount(), 7u);
}

TEST(MessageDispatcher, RefusesANodeBeyondTheLast16BitNumber) {
  MessageRuntime rt;
  // kMaxNodes nodes take every number from 0 to 65535.
  std::vector<std::unique_ptr<TMxMessageNode>> nodes(TMxMessageDispatcher::kMaxNodes);
  for (auto& node : nodes) {
    node = std::make_unique<TMxMessageNode>();
    node->LogOn(*rt.dispatcher, 0);
  }
  EXPECT_EQ(nodes.back()->NodeIndex(), 65535);
  TMxMessageNode extra;
  EXPECT_EQ(RaisedText([&] { extra.LogOn(*rt.dispatcher, 0); }),
            "TMxMessageDispatcher.Register: no free node number")
      << "node 65536 would wrap to 0, the talk server's number";
  EXPECT_EQ(extra.Dispatcher(), nullptr);
  // Logging off node 70 leaves 70 the only free number, which the next log-on gets.
  nodes[70]->LogOff();
  extra.LogOn(*rt.dispatcher, 0);
  EXPECT_EQ(extra.NodeIndex(), 70);
}

TEST(MessageDispatcher, AMessageWithoutReceiverGoesBackToItsPool) {
  MessageRuntime rt;
  TMxQueue sender, gone, remote;
  sender.LogOn();                         // node 0
  gone.LogOn();                           // node 1, freed below
  // remote owns domain 40, so domain 41 below has no owner.
  remote.LogOn(40);
  gone.LogOff();
  const struct {
    uint16_t node;
    uint8_t domain;
    const char* text;
  } cases[] = {
      {1, 0, "Message receiver node doesn't exist"},      // a freed slot
      {9, 0, "Message receiver node doesn't exist"},      // never handed out
      {0, 41, "Message receiver domain doesn't exist"},
  };
  for (const auto& c : cases) {
    TMxMessage* m = MxGetMessage();
    m->SetString("payload");
    m->SetAddress(c.node, c.domain, 1);
    EXPECT_EQ(RaisedText([&] { sender.SendMessage(m); }), c.text);
    // Each refused send puts the message back in the pool before the error reaches the sender.
    EXPECT_EQ(m->Location(), TMxMessageLocation::Free);
    EXPECT_TRUE(rt.AllReturned());
  }
  EXPECT_EQ(sender.Count() + gone.Count() + remote.Count(), 0u);
}

TEST(MessageDispatcher, StampsTheSenderAndRoutesTheReplyThroughTheDomainNode) {
  MessageRuntime rt;
  TMxQueue server, client, link;
  server.LogOn();      // node 0: a talk-server-like receiver
  client.LogOn();      // node 1
  link.LogOn(100);     // a remote link owning domain 100
  // A node logged on with a domain reports index 0, the same index server holds in domain 0.
  EXPECT_EQ(link.Node()->NodeIndex(), 0);
  EXPECT_EQ(link.Node()->Domain(), 100);

  // A local request: the sender's node number, domain 0.
  TMxMessage* request = MxGetMessage();
  request->SetAddress(0, 0, 5);
  client.SendMessage(request);
  TMxMessage* got = server.GetMessage();
  ASSERT_EQ(got, request);
  // The dispatcher stamps the sender on the message: client's node 1, and domain 0 for a local
  // sender.
  EXPECT_EQ(got->SourceNode, 1);
  EXPECT_EQ(got->SourceDomain, 0);
  MxPutMessage(got);

  // A request injected by the link keeps the remote sender's node number
  // and is marked with the link's domain...
  request = MxGetMessage();
  request->SourceNode = 7;
  request->SetAddress(0, 0, 9);
  link.SendMessage(request);
  got = server.GetMessage();
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(got->SourceNode, 7);
  EXPECT_EQ(got->SourceDomain, 100);

  // ...so the reply finds its way back into the link, domain cleared.
  got->SetReplyAddress(*got);
  server.SendMessage(got);
  TMxMessage* reply = link.GetMessage();
  ASSERT_NE(reply, nullptr);
  EXPECT_EQ(reply->DestNode, 7);
  EXPECT_EQ(reply->DestDomain, 0);
  EXPECT_EQ(reply->Tag, 9);
  MxPutMessage(reply);
}

TEST(MessageDispatcher, LogOnAndSendMisuseIsReported) {
  MessageRuntime rt;
  TMxMessageNode node;
  // The handler gives every delivered message back to the pool.
  node.OnMsgEvent = [](TMxMessage* m) { MxPutMessage(m); };
  EXPECT_EQ(RaisedText([&] { node.LogOff(); }), "TMxMessageNode.LogOff: node is not logged on");
  node.LogOn(*rt.dispatcher, 0);
  EXPECT_EQ(RaisedText([&] { node.LogOn(*rt.dispatcher, 0); }), "TMxMessageNode.LogOn: node is already logged on");

  TMxQueue first, second, plain;
  first.LogOn(22);
  EXPECT_EQ(RaisedText([&] { second.LogOn(22); }), "RegisterDomain: domain ID conflict");
  EXPECT_EQ(second.Node(), nullptr) << "a refused log-on leaves the queue logged off";
  EXPECT_EQ(second.LogOn(23)->Domain(), 23);
  EXPECT_EQ(RaisedText([&] { first.LogOn(); }), "TMxQueue.LogOn: Queue is already logged on");
  EXPECT_EQ(RaisedText([&] { plain.LogOff(); }), "TMxQueue.LogOff: Queue is not logged on");

  TMxMessage* m = MxGetMessage();
  EXPECT_EQ(RaisedText([&] { plain.SendMessage(m); }), "TMxQueue.SendMessage: Queue is not logged on");
  EXPECT_EQ(m->Location(), TMxMessageLocation::Free) << "a failed send does not leak the message";

  // A message that is queued somewhere cannot be sent as well.
  m = MxGetMessage();
  // m is now Queued in plain and owned by no sender, so first may not send it. It stays in plain
  // and is taken out again below.
  plain.PutMessage(m);
  EXPECT_EQ(RaisedText([&] { first.SendMessage(m); }), "TMxMessageNode.Send: Message is not held by the sender");
  EXPECT_EQ(plain.GetMessage(), m);
  MxPutMessage(m);
  EXPECT_TRUE(rt.AllReturned());
}

TEST(MessageDispatcher, ANodeWithoutHandlerGivesTheMessageBack) {
  MessageRuntime rt;
  TMxMessageNode deaf;
  deaf.LogOn(*rt.dispatcher, 0);
  TMxMessage* m = MxGetMessage();
  m->SetAddress(deaf.NodeIndex(), 0, 0);
  // Dispatching straight to a node that has no OnMsgEvent raises, and the message still goes back
  // to the pool.
  EXPECT_EQ(RaisedText([&] { rt.dispatcher->Dispatch(m); }), "TMxMessageNode: OnMsgEvent not assigned");
  EXPECT_TRUE(rt.AllReturned());
}

TEST(MessageDispatcher, AHandlerMaySendAgainButNotLogOnOrOff) {
  MessageRuntime rt;
  TMxQueue sink;
  sink.LogOn();  // node 0
  TMxMessageNode echo, late;
  std::string refused;
  // Runs inside the delivery. The log-on attempt is refused and its text recorded, then the
  // message is sent back to its sender, sink.
  echo.OnMsgEvent = [&](TMxMessage* m) {
    refused = RaisedText([&] { late.LogOn(*rt.dispatcher, 0); });
    m->SetReplyAddress(*m);
    echo.Send(m);  // delivered at once, inside this delivery
  };
  echo.LogOn(*rt.dispatcher, 0);
  TMxMessage* m = MxGetMessage();
  m->SetAddress(echo.NodeIndex(), 0, 4);
  sink.SendMessage(m);
  // The echo arrived before sink.SendMessage returned, because a send made inside a delivery is
  // delivered at once.
  EXPECT_EQ(sink.Count(), 1u);
  EXPECT_EQ(refused, "TMxMessageDispatcher.Register: not allowed inside a message delivery");
  EXPECT_EQ(late.Dispatcher(), nullptr);
  late.LogOn(*rt.dispatcher, 0);  // fine outside a delivery
}

TEST(MessageDispatcher, NodesOutlivingTheDispatcherAreLoggedOff) {
  TMxBufferSegmentPool segments;
  TMxMessagePool messages(segments);
  TMxQueue queue;
  auto dispatcher = std::make_unique<TMxMessageDispatcher>();
  queue.LogOn(*dispatcher, 0);
  // Destroying the dispatcher while the queue is still logged on detaches its node, so the later
  // LogOff does not reach the destroyed dispatcher.
  dispatcher.reset();
  EXPECT_EQ(queue.Node()->Dispatcher(), nullptr);
  queue.LogOff();  // the node goes without touching the freed dispatcher
  EXPECT_EQ(queue.Node(), nullptr);
}

}  // namespace
