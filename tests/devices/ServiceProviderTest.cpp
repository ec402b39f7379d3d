/*
 * Tests for a service provider that gives connected clients turns on the scheduler, one at a time
 * and in request order, until each client releases its turn. The cases cover refused misuse with
 * exact texts, waits with and without a timeout, and nested BeginUpdate/EndOfUpdate pairs whose
 * single broadcast comes after the current turn. They also cover jobs that are posted to the
 * provider and run between turns, the owner's job handler, and failures that go to the message
 * sink or to a job's OnError. The last cases use pooled clients and a provider destroyed while it
 * still has clients and jobs. The fixture's Connect and Job helpers record serves, updates and
 * jobs in one shared events vector.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/log/DebugManager.h"
#include "devices/ServiceClientPool.h"
#include "devices/ServiceProvider.h"
#include "runtime/Exception.h"
#include "runtime/MxScheduler.h"
#include "tests/devices/DeviceTestKit.h"

namespace {

using Names = std::vector<std::string>;

class ServiceProviderTest : public ::testing::Test {
 protected:
  int Pump(int maxSteps = 200) { return devtest::Pump(scheduler, maxSteps); }
  // Steps until done() or a second has passed (timer-driven cases).
  bool PumpUntil(const std::function<bool()>& done) {
    // Unlike Pump, this keeps going when nothing is ready, because a waiting client becomes ready
    // again only after its timer fires. It sleeps 1 ms between checks and reports whether done()
    // held before the one-second limit.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (!done() && std::chrono::steady_clock::now() < end) {
      if (scheduler.ReadyCount() > 0)
        scheduler.Step();
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }
  // A client that records its turns under name and releases at once.
  void Connect(TServiceClient& client, const std::string& name, bool release = true) {
    // With release set to false the client keeps its turn, so the provider calls OnServe again on
    // later steps.
    client.OnServe = [this, name, release](TServiceClient& c) {
      events.push_back("serve " + name);
      if (release) c.Release();
    };
    client.OnUpdate = [this, name](TServiceClient&) { events.push_back("update " + name); };
    client.Connect(provider);
  }
  TServiceJob* Job(const std::string& name, bool keep = false) {
    // Every helper job has code 7, which TheOwnersJobHandlerComesFirst matches. Passing keep
    // clears freeIt, and the test that uses keep deletes that job itself.
    auto* job = new TServiceJob(7, name);
    job->OnExecute = [this, keep](TServiceJob& j, bool& freeIt) {
      events.push_back("job " + j.Text);
      if (keep) freeIt = false;
    };
    return job;
  }

  TMxScheduler scheduler;
  TServiceProvider provider{scheduler};
  std::vector<std::string> events;
  devtest::ShownMessages shown;
  std::vector<std::string>& messages = shown.texts;
};

TEST_F(ServiceProviderTest, ClientMisuseIsRefusedWithItsText) {
  TServiceClient client;
  const std::pair<const char*, std::function<void()>> unconnected[] = {
      {"Request", [&] { client.Request(); }},
      {"Wait", [&] { client.Wait(10); }},
      {"Continue", [&] { client.Continue(); }},
      {"Release", [&] { client.Release(); }},
  };
  // Each client call made before Connect is refused with the same pattern of text, for example
  // 'TServiceClient.Wait: client isn't connected'.
  for (const auto& [op, call] : unconnected)
    EXPECT_EQ(RaisedText(call), std::string("TServiceClient.") + op + ": client isn't connected");
  Connect(client, "a", false);
  EXPECT_EQ(RaisedText([&] { client.Connect(provider); }), "TServiceClient.Connect: client already connected");
  EXPECT_EQ(RaisedText([&] { provider.ClientConnect(client); }), "TServiceProvider.ClientConnect: client already connected");
  // After Request and before any pump, the client is only queued and is not the current client, so
  // Wait, UpdateRequest and Continue are refused.
  client.Request();
  EXPECT_EQ(RaisedText([&] { client.Request(); }), "TServiceProvider.ClientRequest: request already pending");
  EXPECT_EQ(RaisedText([&] { client.Wait(10); }), "TServiceProvider.ClientWait: caller isn't the current client");
  EXPECT_EQ(RaisedText([&] { client.UpdateRequest(); }),
            "TServiceProvider.ClientUpdateRequest: client isn't current client");
  EXPECT_EQ(RaisedText([&] { client.Continue(); }), "TServiceProvider.ClientContinue: client isn't current client");
  // EndOfUpdate needs a matching BeginUpdate that has not yet been closed.
  EXPECT_EQ(RaisedText([&] { provider.EndOfUpdate(); }), "TServiceProvider.EndOfUpdate: missing previous BeginUpdate");
  auto* job = Job("j");
  job->Post(provider);
  // A job that is still waiting to run cannot be posted a second time.
  EXPECT_EQ(RaisedText([&] { job->Post(provider); }), "TServiceProvider.JobExecute: request already pending");
}

TEST_F(ServiceProviderTest, TurnsAreServedOneAtATimeInRequestOrder) {
  TServiceClient a, b;
  Connect(a, "a");
  Connect(b, "b");
  // b asks first, so b is served first even though a connected first.
  b.Request();
  a.Request();
  EXPECT_TRUE(a.Pending());
  Pump();
  EXPECT_EQ(events, (Names{"serve b", "serve a"}));
  EXPECT_FALSE(a.Pending());
  EXPECT_EQ(provider.State(), TServiceProvider::psIdle);
  EXPECT_EQ(Pump(), 0);  // idle provider sleeps
}

TEST_F(ServiceProviderTest, ServeIsCalledEveryTurnUntilRelease) {
  TServiceClient a;
  int turns = 0;
  a.OnServe = [&](TServiceClient& c) {
    if (++turns == 3) c.Release();
  };
  a.Connect(provider);
  a.Request();
  Pump();
  EXPECT_EQ(turns, 3);
}

TEST_F(ServiceProviderTest, AQueuedClientThatReleasesOnlyDropsItsRequest) {
  TServiceClient a, b;
  Connect(a, "a", false);
  Connect(b, "b");
  a.Request();
  // Two steps give a the turn, and it keeps the turn because it does not release.
  Pump(2);
  ASSERT_EQ(provider.CurrentClient(), &a);
  b.Request();
  // Releasing a client that is only queued removes its request and leaves a's turn alone.
  b.Release();
  EXPECT_TRUE(provider.Requests().empty());
  EXPECT_EQ(provider.CurrentClient(), &a);
  a.Release();
  Pump();
  EXPECT_EQ(std::count(events.begin(), events.end(), "serve b"), 0);
}

TEST_F(ServiceProviderTest, AWaitingClientIsServedAgainOnContinueOrAfterItsTimeout) {
  TServiceClient a;
  int turns = 0;
  a.OnServe = [&](TServiceClient& c) {
    ++turns;
    // Turn 1 parks without a timer, turn 2 parks with a 20 ms timeout, and turn 3 releases.
    if (turns == 1) c.Wait(kMxInfinite);
    if (turns == 2) c.Wait(20);
    if (turns == 3) c.Release();
  };
  a.Connect(provider);
  a.Request();
  Pump(1);  // a has the turn but has not waited
  // Continue is accepted only while the provider is in psClientWaiting.
  EXPECT_EQ(RaisedText([&] { a.Continue(); }), "TServiceProvider.ClientContinue: wrong state for this operation");
  Pump();
  EXPECT_EQ(turns, 1);
  EXPECT_EQ(provider.State(), TServiceProvider::psClientWaiting);
  EXPECT_EQ(Pump(), 0);  // parked without a timer
  // This wakes a at once. Its second turn then waits 20 ms, which PumpUntil has to outlast.
  a.Continue();
  Pump();
  EXPECT_EQ(turns, 2);
  EXPECT_TRUE(PumpUntil([&] { return turns == 3; }));  // the 20 ms timeout
  EXPECT_EQ(provider.State(), TServiceProvider::psIdle);
}

TEST_F(ServiceProviderTest, AnOldTimeoutDoesNotCutShortTheNextWait) {
  TServiceClient a, b;
  int aTurns = 0, bTurns = 0;
  a.OnServe = [&](TServiceClient& c) {
    if (++aTurns == 1) c.Wait(30);
  };
  b.OnServe = [&](TServiceClient& c) {
    if (++bTurns == 1) c.Wait(kMxInfinite);
  };
  a.Connect(provider);
  b.Connect(provider);
  a.Request();
  b.Request();
  Pump();
  // a's 30 ms timer is still armed when b takes the turn and waits without a timeout.
  a.Release();  // before its 30 ms are up
  Pump();
  ASSERT_EQ(provider.CurrentClient(), &b);
  // 80 ms is well past a's old deadline. b must still be parked and must have had only its first
  // turn.
  std::this_thread::sleep_for(std::chrono::milliseconds(80));
  Pump();
  EXPECT_EQ(provider.State(), TServiceProvider::psClientWaiting);
  EXPECT_EQ(bTurns, 1);
  b.Release();
}

TEST_F(ServiceProviderTest, NestedUpdatesBroadcastOnceAfterTheTurnAndBeforeTheNextRequest) {
  TServiceClient a, b, c;
  Connect(a, "a", false);
  Connect(b, "b");
  Connect(c, "c");
  int providerUpdates = 0;
  provider.OnUpdate = [&](TServiceProvider&) { ++providerUpdates; };
  a.Request();
  Pump(2);
  b.Request();
  // Three nested BeginUpdate calls need three EndOfUpdate calls. Only the outermost EndOfUpdate
  // marks an update as pending.
  for (int i = 0; i < 3; ++i) provider.BeginUpdate();
  provider.EndOfUpdate();
  provider.EndOfUpdate();
  EXPECT_FALSE(provider.UpdatePending());
  provider.EndOfUpdate();
  EXPECT_TRUE(provider.UpdatePending());
  Pump(5);
  EXPECT_EQ(std::count(events.begin(), events.end(), "update a"), 0);  // not during the turn
  events.clear();
  a.Release();
  Pump();
  // Last connected first, then the provider's own callback, then b's turn.
  EXPECT_EQ(events, (Names{"update c", "update b", "update a", "serve b"}));
  // The three nested updates produce a single broadcast.
  EXPECT_EQ(providerUpdates, 1);
}

TEST_F(ServiceProviderTest, AClientDisconnectedDuringTheBroadcastIsNotUpdated) {
  TServiceClient a;
  auto b = std::make_unique<TServiceClient>();
  Connect(a, "a");
  Connect(*b, "b");
  a.OnUpdate = [&](TServiceClient&) { events.push_back("update a"); };
  b->OnUpdate = [&](TServiceClient&) {
    events.push_back("update b");
  };
  TServiceClient c;
  c.OnUpdate = [&](TServiceClient&) {
    events.push_back("update c");
    b.reset();  // frees a client the broadcast has not reached yet
  };
  c.Connect(provider);
  provider.BeginUpdate();
  provider.EndOfUpdate();
  Pump();
  // c connected last, so it is updated first. b was freed before the broadcast reached it, so b is
  // skipped and is no longer listed among the clients.
  EXPECT_EQ(events, (Names{"update c", "update a"}));
  EXPECT_EQ(provider.Clients().size(), 2u);
}

TEST_F(ServiceProviderTest, JobsPostedDuringATurnRunInOrderAfterIt) {
  TServiceClient a;
  Connect(a, "a", false);
  a.Request();
  Pump(2);
  // Jobs posted while a holds the turn have to wait, so Pump(5) only serves a again.
  Job("1")->Post(provider);
  Job("2")->Post(provider);
  Pump(5);
  EXPECT_EQ(events, (Names{"serve a", "serve a", "serve a", "serve a", "serve a", "serve a"}));
  events.clear();
  a.Release();
  Pump();
  // Once a releases, the jobs run in the order they were posted.
  EXPECT_EQ(events, (Names{"job 1", "job 2"}));
}

TEST_F(ServiceProviderTest, AKeptJobSurvivesAndCanBePostedAgain) {
  TServiceJob* job = Job("kept", true);
  job->Post(provider);
  Pump();
  // After the job has run it is no longer pending, so posting it again is allowed.
  EXPECT_FALSE(job->Pending());
  job->Post(provider);
  Pump();
  EXPECT_EQ(events, (Names{"job kept", "job kept"}));
  delete job;
}

TEST_F(ServiceProviderTest, TheOwnersJobHandlerComesFirst) {
  provider.OnJob = [&](TServiceJob& job, bool& handled) {
    events.push_back("handler " + job.Text);
    // Setting handled to true keeps the job's own OnExecute from running. "mine" matches the
    // check, while "other" falls through to "job other".
    handled = job.Code == 7 && job.Text == "mine";
  };
  Job("mine")->Post(provider);
  Job("other")->Post(provider);
  Pump();
  EXPECT_EQ(events, (Names{"handler mine", "handler other", "job other"}));
}

TEST_F(ServiceProviderTest, FailuresInsideTheStepAreShownAndTheProviderGoesOn) {
  // Each failure below reaches the message sink in the order the provider meets it: the handler,
  // then the job, then a's serve.
  provider.OnJob = [](TServiceJob&, bool&) { throw Exception("handler failed"); };
  auto* job = new TServiceJob;
  job->OnExecute = [](TServiceJob&, bool&) { throw Exception("job failed"); };
  job->Post(provider);
  TServiceClient a, b;
  a.OnServe = [](TServiceClient&) { throw Exception("serve failed"); };
  a.Connect(provider);
  a.Request();
  Connect(b, "b");
  b.Request();
  Pump();
  // The failing turn is reported once and released, so b gets its turn.
  EXPECT_EQ(messages, (Names{"handler failed", "job failed", "serve failed"}));
  EXPECT_EQ(events, (Names{"serve b"}));
  EXPECT_FALSE(a.Pending());
}

// A job that says who wants to hear of its failure gets the text instead
// of the message box, whether its handler or its Execute failed.
TEST_F(ServiceProviderTest, AJobsFailureGoesToItsPosterWhenItAsks) {
  provider.OnJob = [](TServiceJob& job, bool& handled) {
    // Only code-1 jobs are handled, and their handler throws. The code-2 job falls through to its
    // own OnExecute, which throws.
    handled = job.Code == 1;
    if (handled) throw Exception("handler failed");
  };
  std::vector<std::string> heard;
  auto* handled = new TServiceJob(1, "");
  handled->OnError = [&](const std::string& text) { heard.push_back("1 " + text); };
  auto* executed = new TServiceJob(2, "");
  executed->OnExecute = [](TServiceJob&, bool&) { throw Exception("job failed"); };
  executed->OnError = [&](const std::string& text) { heard.push_back("2 " + text); };
  auto* silent = new TServiceJob(1, "");
  handled->Post(provider);
  executed->Post(provider);
  silent->Post(provider);
  Pump();
  EXPECT_EQ(heard, (Names{"1 handler failed", "2 job failed"}));
  EXPECT_EQ(messages, (Names{"handler failed"})) << "a job without a listener still shows its failure";
}

TEST_F(ServiceProviderTest, NotifyReachesOnlyTheClientThatHasTheTurn) {
  TServiceClient a;
  void* seen = nullptr;
  a.OnNotify = [&](void* sender) { seen = sender; };
  Connect(a, "a", false);
  int sender = 0;
  // No client holds the turn, so the notification reaches nobody.
  provider.NotifyCurrentClient(&sender);
  EXPECT_EQ(seen, nullptr);
  a.Request();
  Pump(2);
  provider.NotifyCurrentClient(&sender);
  EXPECT_EQ(seen, &sender);
  a.Release();
}

TEST_F(ServiceProviderTest, PooledClientsComeBackAtRelease) {
  TServiceClientPool pool;
  TServiceClient* served = nullptr;
  TServiceClient& first = pool.RequestClient(provider, [&](TServiceClient& c) {
    served = &c;
    // Release returns a pooled client to its pool, and the checks below show it disconnected and
    // with OnServe cleared.
    c.Release();
  });
  EXPECT_EQ(first.Pool(), &pool);
  Pump();
  EXPECT_EQ(served, &first);
  EXPECT_EQ(pool.IdleCount(), 1u);
  EXPECT_FALSE(first.IsConnected());
  EXPECT_FALSE(first.OnServe);
  EXPECT_TRUE(provider.Clients().empty());
  EXPECT_EQ(&pool.GetServiceClient(), &first);  // reused
  TServiceClient stranger;
  // The pool refuses a client that it did not hand out.
  EXPECT_EQ(RaisedText([&] { pool.PutServiceClient(stranger); }),
            "TServiceClientPool.PutServiceClient: client not from this pool");
}

TEST_F(ServiceProviderTest, AProviderThatGoesDisconnectsItsClientsAndFreesQueuedJobs) {
  TServiceClient a;
  int freed = 0;
  {
    // This provider is destroyed at the end of the block while a is still connected with a pending
    // request and one job is still queued. The CountedJob destructor counts the job being freed.
    TServiceProvider doomed(scheduler);
    a.Connect(doomed);
    a.Request();
    struct CountedJob : TServiceJob {
      explicit CountedJob(int& n) : count(n) {}
      ~CountedJob() override { ++count; }
      int& count;
    };
    (new CountedJob(freed))->Post(doomed);
  }
  EXPECT_FALSE(a.IsConnected());
  EXPECT_FALSE(a.Pending());
  EXPECT_EQ(freed, 1);
}

}  // namespace
