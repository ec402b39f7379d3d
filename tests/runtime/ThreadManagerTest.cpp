/*
 * Tests TThreadManager, a named thread that calls each registered client's OnSignal, either for an
 * auto-reset event or for a descriptor it polls with the client's poll interest. The tests check
 * which thread runs the handler, that interest 0 pauses a descriptor, the limit of 16 clients,
 * that Release frees a slot only later, and that a throwing handler is reported to the runtime
 * error sink without stopping the others. Handlers run on the manager's thread, so counters are
 * atomics and results are polled with Eventually.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "runtime/ThreadManager.h"
#include "tests/runtime/TaskTestKit.h"

namespace {

using namespace std::chrono_literals;

// Polls up to 2000 times, 1 ms apart, then checks once more, so a condition that turns true during
// the last sleep still counts.
bool Eventually(const std::function<bool()>& pred) {
  for (int i = 0; i < 2000; ++i) {
    if (pred()) return true;
    std::this_thread::sleep_for(1ms);
  }
  return pred();
}

TEST(ThreadManager, EventCallsOnSignalOnTheManagersThread) {
  TThreadManager manager("CommPortManager");
  TThreadClient& client = manager.NewThreadClient();
  std::atomic<int> calls{0};
  std::string threadName;
  client.OnSignal = [&](TThreadClient&, short) {
    char name[16] = {};
    // Linux thread names hold at most 15 characters plus the terminator, so a 16-byte buffer fits
    // "CommPortManager", which is exactly 15 long.
    pthread_getname_np(pthread_self(), name, sizeof name);
    threadName = name;
    ++calls;
  };
  client.SetEvent();
  ASSERT_TRUE(Eventually([&] { return calls == 1; }));
  EXPECT_EQ(threadName, "CommPortManager");
  // Gives a second, unwanted call time to happen before the count is checked again.
  std::this_thread::sleep_for(10ms);
  EXPECT_EQ(calls, 1) << "an auto-reset event signals once";
}

TEST(ThreadManager, SourceDescriptorSignalsWhileItsInterestIsArmed) {
  TThreadManager manager("TalkServer");
  TThreadClient& client = manager.NewThreadClient();
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  std::atomic<int> reads{0};
  std::atomic<short> lastRevents{0};
  client.OnSignal = [&](TThreadClient&, short revents) {
    lastRevents = revents;
    char buf[16];
    // read returns a byte count, so reads adds up to 3 for "abc" even if the bytes arrive over
    // several calls.
    if (revents & POLLIN) reads += static_cast<int>(read(pipeFds[0], buf, sizeof buf));
  };
  // With interest 0 the descriptor is registered but not polled for input, so the 3 bytes written
  // next stay in the pipe.
  client.SetSource(pipeFds[0], 0);  // paused
  ASSERT_EQ(write(pipeFds[1], "abc", 3), 3);
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(reads, 0);
  client.SetInterest(POLLIN);  // resumed: what queued meanwhile arrives
  ASSERT_TRUE(Eventually([&] { return reads == 3; }));
  EXPECT_TRUE(lastRevents & POLLIN);
  client.Release();
  // The client count drops on the manager's thread after Release, so the pipe is closed only once
  // it has left the manager.
  ASSERT_TRUE(Eventually([&] { return manager.ClientCount() == 0; }));
  close(pipeFds[0]);
  close(pipeFds[1]);
}

TEST(ThreadManager, SeventeenthClientIsRefusedAndReleasedOnesAreFreed) {
  // The second name is the one the refusal text starts with, as the expected message shows.
  TThreadManager manager("CommPortManager", "TCommPortManager");
  std::vector<TThreadClient*> clients;
  for (int i = 0; i < 16; ++i) clients.push_back(&manager.NewThreadClient());
  EXPECT_EQ(RaisedText([&] { manager.NewThreadClient(); }),
            "TCommPortManager.NewThreadClient: maximum of clients reached");
  std::atomic<int> calls{0};
  clients[3]->OnSignal = [&](TThreadClient&, short) { ++calls; };
  // The slot is given back even though the client is released with a signal still pending.
  clients[3]->SetEvent();
  clients[3]->Release();
  ASSERT_TRUE(Eventually([&] { return manager.ClientCount() == 15; }));
  EXPECT_NO_THROW(manager.NewThreadClient());
}

TEST(ThreadManager, FailingOnSignalIsLoggedAndServingGoesOn) {
  // Declared before the manager, the kit is destroyed after it, so its error sink stays installed
  // while the manager's thread can still report.
  TaskTestKit kit;
  TThreadManager manager("TalkServer");
  TThreadClient& bad = manager.NewThreadClient();
  TThreadClient& good = manager.NewThreadClient();
  std::atomic<int> goodCalls{0};
  bad.OnSignal = [](TThreadClient&, short) { throw std::runtime_error("port broke"); };
  good.OnSignal = [&](TThreadClient&, short) { ++goodCalls; };
  bad.SetEvent();
  good.SetEvent();
  ASSERT_TRUE(Eventually([&] { return goodCalls == 1; }));
  // A second round shows the thread still serves after the other client's handler threw.
  good.SetEvent();
  ASSERT_TRUE(Eventually([&] { return goodCalls == 2; }));
  ASSERT_FALSE(kit.Errors().empty());
  EXPECT_NE(kit.Errors()[0].find("port broke"), std::string::npos);
}

}  // namespace
