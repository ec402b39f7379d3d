// Message throughput through queues between schedulers, the way the program
// moves work between its threads: every message is taken from the pool, gets
// a short text body through TMessageWriter, is sent through the dispatcher
// into the receiver's queue, read with TMessageReader and put back.
//
// 1. Stream: a producer task on one threaded scheduler sends to a consumer
//    task on another; the consumer hands credits back (one message per 64
//    taken), so at most 1024 messages are in flight.
// 2. Echo: a client task on the unthreaded scheduler, driven as the headless
//    program drives it (step while ready, else poll() on an eventfd), sends
//    requests that a server task on a threaded scheduler turns into replies;
//    64 requests in flight. Both directions count.
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "HeadlessLoopThread.h"
#include "platform/Clock.h"
#include "platform/EventFd.h"
#include "runtime/MessageText.h"
#include "runtime/MxBuffer.h"
#include "runtime/MxMessage.h"
#include "runtime/MxMessageDispatcher.h"
#include "runtime/MxQueue.h"
#include "runtime/MxScheduler.h"
#include "runtime/MxTask.h"
#include "runtime/MxTimer.h"

namespace {

constexpr double kGoalPerSecond = 1e6;
constexpr int kRuns = 5;
constexpr int kBurst = 256;  // messages one step may send before giving others a turn

bool AwaitFor(const std::function<bool()>& done, int64_t timeoutMs) {
  const int64_t deadline = platform::NowMs() + timeoutMs;
  while (!done()) {
    if (platform::NowMs() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// ---- 1. Stream between two threaded schedulers ----

constexpr int kStreamMessages = 2'000'000;
constexpr int kCreditBatch = 64;
constexpr int kStreamWindow = 1024;

class Stream {
 public:
  Stream()
      : producerScheduler_("Producer"),
        consumerScheduler_("Consumer"),
        producer_(MakeTask(producerScheduler_)),
        consumer_(MakeTask(consumerScheduler_)) {
    credits_.LogOn();
    inbox_.LogOn();
    producer_->OnExecute = [this](TMxTask& t) { Produce(t); };
    consumer_->OnExecute = [this](TMxTask& t) { Consume(t); };
  }
  ~Stream() {
    producerScheduler_.StopThread();
    consumerScheduler_.StopThread();
  }

  // Messages per second, or 0 when the stream stalled.
  double Run() {
    const int64_t start = platform::NowUs();
    consumer_->Start();
    producer_->Start();
    if (!AwaitFor([&] { return taken_.load(std::memory_order_acquire) == kStreamMessages; }, 60000)) return 0;
    const int64_t us = platform::NowUs() - start;
    return static_cast<double>(kStreamMessages) * 1e6 / static_cast<double>(us);
  }
  bool BodiesIntact() const { return badBodies_ == 0; }

 private:
  void Produce(TMxTask& t) {
    while (TMxMessage* credit = credits_.GetMessage()) {
      available_ += kCreditBatch;
      MxPutMessage(credit);
    }
    for (int n = 0; n < kBurst && available_ > 0 && sent_ < kStreamMessages; ++n, --available_, ++sent_) {
      writer_.NewMessage();
      writer_.PutCommand("Data");
      writer_.PutParameter(std::to_string(sent_));
      writer_.Message()->SetAddress(inbox_.Node()->NodeIndex(), 0, 0);
      credits_.SendMessage(writer_.Message());
    }
    if (sent_ == kStreamMessages) {
      t.Terminate();
    } else if (available_ == 0) {
      t.WaitFor(credits_, kMxInfinite);
    }
  }

  void Consume(TMxTask& t) {
    for (int n = 0; n < kBurst; ++n) {
      TMxMessage* m = inbox_.GetMessage();
      if (m == nullptr) break;
      reader_.SetMessage(m);
      if (reader_.GetCommand() != "Data" || reader_.GetParameter() != std::to_string(taken_.load())) ++badBodies_;
      if ((taken_.load(std::memory_order_relaxed) + 1) % kCreditBatch == 0) {
        m->Clear();
        m->SetReplyAddress(*m);
        inbox_.SendMessage(m);
      } else {
        reader_.ReleaseMessage();
      }
      taken_.fetch_add(1, std::memory_order_release);
    }
    if (taken_.load(std::memory_order_relaxed) == kStreamMessages) {
      t.Terminate();
    } else {
      t.WaitFor(inbox_, kMxInfinite);  // grants at once while messages are left
    }
  }

  TMxScheduler producerScheduler_, consumerScheduler_;
  TMxQueue credits_, inbox_;
  TMessageWriter writer_;
  TMessageReader reader_;
  int sent_ = 0;
  int available_ = kStreamWindow;
  int badBodies_ = 0;
  std::atomic<int> taken_{0};
  TMxTaskPtr producer_, consumer_;
};

// ---- 2. Echo between the unthreaded and a threaded scheduler ----

constexpr int kEchoRoundTrips = 500'000;
constexpr int kEchoWindow = 64;


class Echo {
 public:
  Echo() : serverScheduler_("EchoServer"), server_(MakeTask(serverScheduler_)), client_(MakeTask(main_)) {
    serverQueue_.LogOn();
    clientQueue_.LogOn();
    server_->OnExecute = [this](TMxTask& t) { Serve(t); };
    client_->OnExecute = [this](TMxTask& t) { Request(t); };
  }
  ~Echo() { serverScheduler_.StopThread(); }

  double Run() {
    HeadlessLoop loop(main_);  // sets the wake hook, which must precede the start
    const int64_t start = platform::NowUs();
    server_->Start();
    client_->Start();
    const bool done =
        AwaitFor([&] { return received_.load(std::memory_order_acquire) == kEchoRoundTrips; }, 60000);
    const int64_t us = platform::NowUs() - start;
    return done ? 2.0 * kEchoRoundTrips * 1e6 / static_cast<double>(us) : 0;
  }

 private:
  void Serve(TMxTask& t) {
    for (int n = 0; n < kBurst; ++n) {
      TMxMessage* m = serverQueue_.GetMessage();
      if (m == nullptr) break;
      serverReader_.SetMessage(m);
      const std::string command = serverReader_.GetCommand();
      const std::string parameter = serverReader_.GetParameter();
      m->Clear();
      serverWriter_.SetMessage(m);
      serverWriter_.PutCommand(command);
      serverWriter_.PutParameter(parameter);
      m->SetReplyAddress(*m);
      serverQueue_.SendMessage(m);
    }
    t.WaitFor(serverQueue_, kMxInfinite);
  }

  void Request(TMxTask& t) {
    while (TMxMessage* reply = clientQueue_.GetMessage()) {
      clientReader_.SetMessage(reply);
      clientReader_.ReleaseMessage();
      received_.fetch_add(1, std::memory_order_release);
    }
    const int received = received_.load(std::memory_order_relaxed);
    if (received == kEchoRoundTrips) {
      t.Terminate();
      return;
    }
    for (int n = 0; n < kBurst && sent_ < kEchoRoundTrips && sent_ - received < kEchoWindow; ++n, ++sent_) {
      clientWriter_.NewMessage();
      clientWriter_.PutCommand("Echo");
      clientWriter_.PutParameter(std::to_string(sent_));
      clientWriter_.Message()->SetAddress(serverQueue_.Node()->NodeIndex(), 0, static_cast<uint8_t>(sent_));
      clientQueue_.SendMessage(clientWriter_.Message());
    }
    t.WaitFor(clientQueue_, kMxInfinite);
  }

  TMxScheduler main_;
  TMxScheduler serverScheduler_;
  TMxQueue serverQueue_, clientQueue_;
  TMessageReader serverReader_, clientReader_;
  TMessageWriter serverWriter_, clientWriter_;
  int sent_ = 0;
  std::atomic<int> received_{0};
  TMxTaskPtr server_, client_;
};

bool Report(const char* label, std::vector<double>& rates) {
  std::sort(rates.begin(), rates.end());
  const double median = rates[rates.size() / 2];
  if (rates.front() == 0) {
    std::printf("%s: a run stalled (no progress within 60 s)\n", label);
    return false;
  }
  std::printf("%s, messages/s: median %.2f M  (runs: %.2f .. %.2f M)  (goal: >= %.1f M/s)  %s\n", label,
              median / 1e6, rates.front() / 1e6, rates.back() / 1e6, kGoalPerSecond / 1e6,
              median >= kGoalPerSecond ? "ok" : "MISSED");
  return true;
}

}  // namespace

int main() {
  auto segments = MxCreateBufferSegmentPool();
  auto messages = MxCreateMessagePool();
  auto dispatcher = MxCreateMessageDispatcher();
  bool ok = true;

  std::vector<double> stream;
  bool intact = true;
  for (int i = 0; i < kRuns; ++i) {
    Stream s;
    stream.push_back(s.Run());
    intact &= s.BodiesIntact();
  }
  ok &= Report("stream, threaded -> threaded scheduler", stream);
  if (!intact) {
    std::printf("stream: the consumer read bodies it did not expect\n");
    ok = false;
  }

  std::vector<double> echo;
  for (int i = 0; i < kRuns; ++i) echo.push_back(Echo().Run());
  ok &= Report("echo, unthreaded <-> threaded scheduler (both directions)", echo);

  std::printf("pools after %d runs: %u messages, %u segments made; all back: %s\n", 2 * kRuns,
              messages->Created(), segments->Created(),
              messages->FreeCount() == messages->Created() && segments->FreeCount() == segments->Created() ? "yes"
                                                                                                            : "NO");
  TMxTimerQueue::Instance().Shutdown();
  return ok ? 0 : 1;
}
