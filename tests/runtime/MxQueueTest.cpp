/*
 * Checks TMxQueue, a first-in first-out store of messages that tasks can wait on. A wait is
 * granted when a message is there, refused for a poll, timed out, or ended when the queue is
 * destroyed. Each arriving message readies one waiter, in the order they began to wait.
 * QueueWaiter wraps one such waiting task. EchoServer and EchoClient pass messages both ways
 * between a threaded scheduler and the test's own, and a last test races deliveries from several
 * threads against a node logging on and off.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "runtime/MessageText.h"
#include "runtime/MxQueue.h"
#include "runtime/MxScheduler.h"
#include "tests/runtime/MessageTestKit.h"
#include "tests/runtime/TaskTestKit.h"

namespace {

// A task that waits on a queue once, then records the wait result and the
// message it found.
struct QueueWaiter {
  // The task body runs on every step. The first run waits, and if that suspended the task the run
  // ends and a later run reads the result. A poll, or a wait granted at once, reads it in the same
  // run.
  QueueWaiter(TaskTestKit& kit, TMxQueue& queue, int32_t timeout)
      : task(kit.Spawn([this, &queue, timeout](TMxTask& t) {
          if (!waited) {
            waited = true;
            const int before = suspends;
            t.WaitFor(queue, timeout);
            // Suspended: a short timeout may already have made it Ready again.
            if (suspends != before) return;
          }
          result = t.WaitResult();
          if (result == wrGranted) got = queue.GetMessage();  // a destroyed queue is gone
          // Terminate ends the task so the body does not run again.
          t.Terminate();
        })) {
    task.OnSuspend = [this](TMxTask&) { ++suspends; };
  }
  TMxTask& task;
  std::atomic<int> suspends{0};
  bool waited = false;
  // Stays -1 until the task has read its wait result, which is why the tests wait for result >= 0.
  int result = -1;
  TMxMessage* got = nullptr;
};

TEST(Queue, KeepsArrivalOrderAndTakesOnlyHeldMessages) {
  MessageRuntime rt;
  TMxQueue queue;
  TMxMessage* sent[3];
  for (auto& m : sent) {
    m = MxGetMessage();
    queue.PutMessage(m);
    EXPECT_EQ(m->Location(), TMxMessageLocation::Queued);
  }
  EXPECT_EQ(queue.Count(), 3u);

  TMxMessage* freed = MxGetMessage();
  TMxMessage* stale = freed;
  MxPutMessage(freed);
  // An already queued message, a freed one and null are each refused, and the count stays 3.
  for (TMxMessage* m : {sent[2], stale, static_cast<TMxMessage*>(nullptr)})
    EXPECT_EQ(RaisedText([&] { queue.PutMessage(m); }), "PutMessage Error");
  EXPECT_EQ(queue.Count(), 3u);

  for (TMxMessage* expected : sent) {
    TMxMessage* m = queue.GetMessage();
    EXPECT_EQ(m, expected);
    // GetMessage hands messages out in arrival order and makes the caller their owner.
    EXPECT_EQ(m->Location(), TMxMessageLocation::Owned);
    MxPutMessage(m);
  }
  EXPECT_EQ(queue.GetMessage(), nullptr);
  EXPECT_TRUE(rt.AllReturned());
}

TEST(Queue, WaitGrantsOnAMessageRefusesAPollAndTimesOut) {
  MessageRuntime rt;
  TaskTestKit kit;
  TMxQueue empty, full;
  full.PutMessage(MxGetMessage());

  QueueWaiter poll(kit, empty, kMxPoll);
  QueueWaiter granted(kit, full, kMxInfinite);
  QueueWaiter timed(kit, empty, 0);
  kit.Steps(3);
  EXPECT_EQ(poll.result, wrNotAvailable) << "a poll wait never suspends";
  EXPECT_EQ(granted.result, wrGranted) << "a queued message grants at once";
  ASSERT_NE(granted.got, nullptr);
  MxPutMessage(granted.got);
  EXPECT_EQ(timed.suspends, 1) << "a zero timeout still suspends";
  // The zero-timeout waiter is stepped until it has a result.
  ASSERT_TRUE(kit.RunUntil([&] { return timed.result >= 0; }));
  EXPECT_EQ(timed.result, wrTimeout);
  EXPECT_EQ(timed.got, nullptr);
}

TEST(Queue, EachMessageReleasesOneWaiterFirstComeFirstServed) {
  MessageRuntime rt;
  TaskTestKit kit;
  TMxQueue queue;
  QueueWaiter first(kit, queue, kMxInfinite);
  QueueWaiter second(kit, queue, 60000);
  // Both waiters suspend on the empty queue.
  kit.Steps(2);
  EXPECT_EQ(queue.WaitCount(), 2u);

  TMxMessage* a = MxGetMessage();
  TMxMessage* b = MxGetMessage();
  // The first message readies only the task that waited first. The message stays queued until that
  // task takes it.
  queue.PutMessage(a);
  EXPECT_EQ(first.task.State(), tsReady);
  EXPECT_EQ(second.task.State(), tsWaiting) << "one message wakes one waiter";
  queue.PutMessage(b);
  EXPECT_EQ(second.task.State(), tsReady);
  kit.Steps(2);
  EXPECT_EQ(first.got, a);
  EXPECT_EQ(second.got, b);
  EXPECT_EQ(second.result, wrGranted);
  MxPutMessage(first.got);
  MxPutMessage(second.got);
}

TEST(Queue, DestroyingAQueueReleasesWaitersAndReturnsItsMessages) {
  MessageRuntime rt;
  TaskTestKit kit;
  auto waitedOn = std::make_unique<TMxQueue>();
  auto holding = std::make_unique<TMxQueue>();
  QueueWaiter waiter(kit, *waitedOn, kMxInfinite);
  kit.Steps(1);
  holding->LogOn();
  for (int i = 0; i < 2; ++i) {
    TMxMessage* m = MxGetMessage();
    m->SetString(std::string(300, 'q'));
    m->SetAddress(holding->Node()->NodeIndex(), 0, 0);
    // Dispatch puts each 300-byte message, three segments, into holding's queue.
    rt.dispatcher->Dispatch(m);
  }
  EXPECT_EQ(holding->Count(), 2u);

  // Destroying the waited-on queue readies its waiter with wrDestroyed, and QueueWaiter then
  // leaves the queue alone.
  waitedOn.reset();
  EXPECT_EQ(waiter.task.State(), tsReady);
  kit.Steps(1);
  EXPECT_EQ(waiter.result, wrDestroyed);
  holding.reset();
  EXPECT_TRUE(rt.AllReturned()) << "queued messages go back to their pool with the queue";
  EXPECT_EQ(rt.dispatcher->NodeCount(), 0u) << "and its node is logged off";
}

// Answers every request on its own threaded scheduler: the command comes
// back with its parameter followed by "!".
class EchoServer {
 public:
  // scheduler_ is declared first, so it exists before the task is made on it. LogOn comes before
  // Start, so Node() is valid as soon as the server is built.
  EchoServer() : scheduler_("EchoServer"), task_(MakeTask(scheduler_)) {
    queue_.LogOn();
    task_->OnExecute = [this](TMxTask& t) { Serve(t); };
    task_->Start();
  }
  // The destructor body runs before any member is destroyed, so the thread is stopped while the
  // queue, reader and writer still exist.
  ~EchoServer() { scheduler_.StopThread(); }
  uint16_t Node() const { return queue_.Node()->NodeIndex(); }

 private:
  // Drains the queue, turning each request in place into its reply, then waits again. The next
  // message readies the task, and Serve runs again.
  void Serve(TMxTask& t) {
    while (TMxMessage* request = queue_.GetMessage()) {
      reader_.SetMessage(request);
      const std::string command = reader_.GetCommand();
      const std::string parameter = reader_.GetParameter();
      request->Clear();  // the request becomes its own reply
      writer_.SetMessage(request);
      writer_.PutCommand(command);
      writer_.PutParameter(parameter + "!");
      // The reply goes to the request's source, the client's node, and keeps the request's tag.
      request->SetReplyAddress(*request);
      queue_.SendMessage(request);
    }
    t.WaitFor(queue_, kMxInfinite);
  }

  TMxScheduler scheduler_;
  TMxQueue queue_;
  TMessageReader reader_;
  TMessageWriter writer_;
  TMxTaskPtr task_;
};

// Sends numbered requests to the server from the main scheduler, keeping a
// few in flight, and checks every reply.
class EchoClient {
 public:
  // At most this many requests are out at once.
  static constexpr int kWindow = 16;
  EchoClient(TaskTestKit& kit, uint16_t server) : server_(server) {
    queue_.LogOn();
    // The task is spawned stopped; Run starts it after raising the target.
    task_ = &kit.Spawn([this](TMxTask& t) { Step(t); }, TMxTask::kDefaultPriority, /*start=*/false);
  }
  void Run(int count) {
    target_ += count;
    task_->Start();
  }
  bool Done() const { return received_.load() == target_.load(); }
  int Received() const { return received_.load(); }
  std::string Failure() const { return failure_; }

  // Two segments each way, different content every time.
  static std::string Payload(int i) {
    std::string text = std::to_string(i);
    text.resize(200, static_cast<char>('a' + i % 26));
    return text;
  }

 private:
  // Each step checks the replies that have arrived and ends once all are in. Otherwise it tops up
  // the requests in flight to kWindow and waits for the next reply.
  void Step(TMxTask& t) {
    while (TMxMessage* reply = queue_.GetMessage()) Check(reply);
    if (received_ == target_) {
      t.Terminate();
      return;
    }
    while (sent_ < target_ && sent_ - received_ < kWindow) {
      writer_.NewMessage();
      writer_.PutCommand("Echo");
      writer_.PutParameter(Payload(sent_));
      // The tag is the request number cut to eight bits, and Check compares it the same way.
      writer_.Message()->SetAddress(server_, 0, static_cast<uint8_t>(sent_));
      queue_.SendMessage(writer_.Message());
      ++sent_;
    }
    t.WaitFor(queue_, kMxInfinite);
  }
  void Check(TMxMessage* reply) {
    // Replies are expected in sending order, so the count received so far identifies this reply.
    const int i = received_;
    reader_.SetMessage(reply);
    const std::string command = reader_.GetCommand();
    const std::string parameter = reader_.GetParameter();
    // Only the first mismatch is kept.
    if (failure_.empty() && (command != "Echo" || parameter != Payload(i) + "!" ||
                             reply->Tag != static_cast<uint8_t>(i) || reply->SourceNode != server_))
      failure_ = "reply " + std::to_string(i) + ": " + command + " " + parameter;
    reader_.ReleaseMessage();
    // received_ rises only after the reply is checked and released, so when the test sees Done the
    // reply is already back in the pool.
    received_.store(i + 1);
  }

  const uint16_t server_;
  TMxTask* task_;
  TMxQueue queue_;
  TMessageWriter writer_;
  TMessageReader reader_;
  int sent_ = 0;
  std::atomic<int> target_{0};
  std::atomic<int> received_{0};
  std::string failure_;
};

TEST(Queue, SchedulersExchangeMessagesBothWaysAndThePoolsStopGrowing) {
  MessageRuntime rt;
  TaskTestKit kit;
  EchoServer server;
  EchoClient client(kit, server.Node());

  client.Run(200);  // warm-up: the pools grow to what the traffic needs
  ASSERT_TRUE(kit.RunUntil([&] { return client.Done(); }, 10000)) << client.Received();
  const uint32_t messages = rt.messages->Created();
  const uint32_t segments = rt.segments->Created();
  // Each request is reused as its own reply, and replies are released before new requests go out.
  // The window of 16 therefore bounds the messages created.
  EXPECT_EQ(messages, uint32_t{EchoClient::kWindow}) << "no more messages than the client keeps in flight";

  client.Run(3000);
  ASSERT_TRUE(kit.RunUntil([&] { return client.Done(); }, 20000)) << client.Received();
  EXPECT_EQ(client.Failure(), "");
  EXPECT_EQ(rt.messages->Created(), messages) << "steady traffic takes no new messages";
  EXPECT_EQ(rt.segments->Created(), segments) << "steady traffic takes no new segments";
  EXPECT_TRUE(rt.AllReturned());
}

TEST(Queue, DeliveriesRaceLogOnAndLogOffWithoutLosingAMessage) {
  MessageRuntime rt;
  TMxQueue anchor, target;
  anchor.LogOn();  // node 0; the target comes and goes as node 1
  constexpr int kSenders = 3, kPerSender = 2000;
  std::atomic<int> refused{0};
  std::atomic<int> sendersDone{0};

  std::vector<std::thread> senders;
  for (int s = 0; s < kSenders; ++s) {
    senders.emplace_back([&] {
      for (int i = 0; i < kPerSender; ++i) {
        TMxMessage* m = MxGetMessage();
        m->SetString("x");
        // Every message is addressed to node 1, which exists only while target is logged on.
        m->SetAddress(1, 0, 0);
        try {
          // Dispatch either queues the message in target or raises and puts it back in the pool.
          rt.dispatcher->Dispatch(m);
        } catch (const Exception&) {
          refused.fetch_add(1);
        }
      }
      sendersDone.fetch_add(1);
    });
  }
  int toggles = 0;
  while (sendersDone.load() < kSenders) {
    // target logs on and off until every sender is done, always taking number 1 because anchor
    // holds 0.
    target.LogOn();
    std::this_thread::yield();
    target.LogOff();
    ++toggles;
  }
  for (auto& t : senders) t.join();

  EXPECT_GT(toggles, 0);
  // Every message was either queued in target, where it stays across log-offs, or refused. None is
  // lost or counted twice.
  EXPECT_EQ(static_cast<int>(target.Count()) + refused.load(), kSenders * kPerSender);
  while (TMxMessage* m = target.GetMessage()) MxPutMessage(m);
  EXPECT_TRUE(rt.AllReturned()) << "every refused message went back to the pool";
}

}  // namespace
