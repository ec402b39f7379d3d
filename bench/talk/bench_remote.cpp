// Remote links on loopback, measured: the one-word read round trip through a
// CLIENT's node and a SERVER's node against the unpaced simulator, as a
// ratio to the same read made locally (goal: at most 1.5), once on every
// core and once with this process and the simulator on one core; then a soak of
// 1,000 connects and disconnects and 10,000 requests from several clients
// against one server, with the process's memory and thread count printed
// before and after (goal: flat). Both ends live in this process, on real
// sockets, each with its own threads, as two programs would have them.
#include <dirent.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "runtime/MxRemoteNode.h"
#include "runtime/MxRemoteServer.h"
#include "runtime/MxRuntime.h"
#include "talk/PortMap.h"
#include "talk/RsDriver.h"
#include "tests/drivesim/SimulatorProcess.h"
#include "tests/talk/TalkClientKit.h"

namespace {

using Clock = std::chrono::steady_clock;
using Kit = TalkClientKit;

double Us(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

long ResidentKiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

std::vector<pid_t> ThreadIds() {
  std::vector<pid_t> ids;
  if (DIR* dir = opendir("/proc/self/task")) {
    while (dirent* entry = readdir(dir))
      if (entry->d_name[0] != '.') ids.push_back(static_cast<pid_t>(std::stol(entry->d_name)));
    closedir(dir);
  }
  return ids;
}

int Threads() { return static_cast<int>(ThreadIds().size()); }

// Every thread of this process and the simulator on the first core they may
// use, until the end of the scope. A round trip is a chain of hand-overs of
// which only one runs at a time; on two cores each hand-over may also wait
// for the other core to wake from idle, which on a virtual machine takes
// 20 to 25 us and says nothing about the code. On one core each hand-over
// costs its switch only, so the ratio shows what the remote path itself
// adds.
class OneCore {
 public:
  explicit OneCore(pid_t simulator) : simulator_(simulator) {
    sched_getaffinity(0, sizeof all_, &all_);
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
      if (CPU_ISSET(cpu, &all_)) {
        CPU_SET(cpu, &one);
        break;
      }
    Apply(one);
  }
  ~OneCore() { Apply(all_); }
  OneCore(const OneCore&) = delete;
  OneCore& operator=(const OneCore&) = delete;

 private:
  void Apply(const cpu_set_t& cpus) {
    for (pid_t id : ThreadIds()) sched_setaffinity(id, sizeof cpus, &cpus);
    sched_setaffinity(simulator_, sizeof cpus, &cpus);
  }
  pid_t simulator_;
  cpu_set_t all_;
};

bool WaitFor(const std::function<bool()>& done, int ms = 5000) {
  const auto end = Clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Asks as the program does: the reply is handed over on the thread that
// delivers it and wakes a thread that sleeps meanwhile (the main loop in
// poll), instead of a test thread that looks again and again and so takes a
// core from the threads a remote read passes.
class SleepingAsker {
 public:
  explicit SleepingAsker(uint16_t transactionNode) : transactionNode_(transactionNode) {
    node_.OnMsgEvent = [this](TMxMessage* message) {
      std::lock_guard lock(lock_);
      reply_ = message->GetString();
      MxPutMessage(message);
      answered_ = true;
      wake_.notify_one();
    };
    node_.LogOn(*mxruntime::MessageDispatcher(), 0);
  }
  // A one-word read of handle 0 through that domain; the reply line.
  std::string Read(uint8_t domain) {
    TMxMessage* message = MxGetMessage();
    message->SetString("1\t0\t4\t10\t0\t10\t0");
    message->SetAddress(transactionNode_, domain, 7);
    std::unique_lock lock(lock_);
    answered_ = false;
    lock.unlock();
    node_.Send(message);
    lock.lock();
    if (!wake_.wait_for(lock, std::chrono::seconds(5), [&] { return answered_; })) return "<no reply>";
    return reply_;
  }

 private:
  uint16_t transactionNode_;
  TMxMessageNode node_;
  std::mutex lock_;
  std::condition_variable wake_;
  std::string reply_;
  bool answered_ = false;
};

// The median round trip of n one-word reads, in microseconds; 0 on a failure.
double MedianRead(SleepingAsker& asker, uint8_t domain, int n) {
  std::vector<double> us;
  for (int i = 0; i < n; ++i) {
    const auto t0 = Clock::now();
    const std::string reply = asker.Read(domain);
    us.push_back(Us(Clock::now() - t0));
    if (Kit::AnswerOf(reply).empty()) {
      std::printf("read failed: %s\n", reply.c_str());
      return 0;
    }
  }
  std::sort(us.begin(), us.end());
  return us[us.size() / 2];
}

std::unique_ptr<TMxRemoteNode> Client(const TMxRemoteServer& server, uint8_t domain) {
  auto node = std::make_unique<TMxRemoteNode>();
  node->Connect(std::to_string(domain), std::to_string(server.Port()), "127.0.0.1");
  return node;
}

void RoundTrip(Kit& kit, TMxRemoteServer& server, const char* cores) {
  auto client = Client(server, 22);
  SleepingAsker asker(kit.server->TransactionNode());
  MedianRead(asker, 0, 200);  // warm-up
  MedianRead(asker, 22, 200);
  // Interleaved rounds, so that a busy moment of the machine hits both.
  std::vector<double> local, remote;
  for (int round = 0; round < 10; ++round) {
    local.push_back(MedianRead(asker, 0, 300));
    remote.push_back(MedianRead(asker, 22, 300));
  }
  std::sort(local.begin(), local.end());
  std::sort(remote.begin(), remote.end());
  const double l = local[local.size() / 2], r = remote[remote.size() / 2];
  const double ratio = l > 0 ? r / l : 0;
  std::printf("one-word read round trip, no pacing, %s: local %.0f us, through CLIENT and SERVER %.0f us "
              "(%.0f us more), ratio %.2f  (goal <= 1.5)  %s\n",
              cores, l, r, r - l, ratio, ratio > 0 && ratio <= 1.5 ? "ok" : "MISSED");
}

// Clients come and go while others read; every read must be answered.
void Soak(Kit& kit, TMxRemoteServer& server) {
  constexpr int kConnects = 1000, kRequests = 10000, kReaders = 4;
  // A first round brings pools and allocator to their working size.
  for (int i = 0; i < 20; ++i) Client(server, 30).reset();
  WaitFor([&] { return server.ClientCount() == 0; });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the last node's thread is joined after
  const long rssBefore = ResidentKiB();
  const int threadsBefore = Threads();
  const auto t0 = Clock::now();
  std::vector<std::unique_ptr<TMxRemoteNode>> readers;
  for (int i = 0; i < kReaders; ++i) readers.push_back(Client(server, static_cast<uint8_t>(22 + i)));
  int failures = 0;
  std::thread churn([&] {
    for (int i = 0; i < kConnects; ++i) {
      auto node = Client(server, 40);
      if (!WaitFor([&] { return node->Connected(); })) ++failures;
    }
  });
  // One kit per reader would need one queue each; the readers take turns
  // through the one kit, each through its own link.
  const std::string read = Kit::Bytes({0x10, 0x00, 0x10, 0x00});
  for (int i = 0; i < kRequests; ++i) {
    kit.serverDomain = static_cast<uint8_t>(22 + i % kReaders);
    if (Kit::AnswerOf(kit.Transact(0, read)).empty()) ++failures;
  }
  kit.serverDomain = 0;
  churn.join();
  readers.clear();
  WaitFor([&] { return server.ClientCount() == 0; }, 10000);
  const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const long rssAfter = ResidentKiB();
  const int threadsAfter = Threads();
  std::printf("soak: %d connects and disconnects, %d requests from %d clients in %.1f s, %d failed; "
              "clients left %zu\n",
              kConnects, kRequests, kReaders, seconds, failures, server.ClientCount());
  std::printf("soak: memory %ld KiB before, %ld KiB after; threads %d before, %d after  (goal: flat)  %s\n",
              rssBefore, rssAfter, threadsBefore, threadsAfter,
              failures == 0 && threadsAfter == threadsBefore && rssAfter <= rssBefore + 2048 ? "ok" : "MISSED");
}

}  // namespace

int main() {
  mxruntime::SetInfoSink([](std::string_view) {});  // a line per connect would drown the figures
  simtest::SimulatorProcess sim;
  if (!sim.Ready()) {
    std::printf("simulator did not start\n");
    return 1;
  }
  Kit kit;
  TPortMap::Program().Set("COM1", sim.Link());
  kit.server->AddPort("COM1", std::make_unique<TRsDriver>(1, 38400));
  kit.Open("COM1");
  TMxRemoteServer server;
  server.Listen("0", "100", "127.0.0.1");
  RoundTrip(kit, server, "every core");
  {
    OneCore pinned(sim.Pid());
    RoundTrip(kit, server, "one core");
  }
  Soak(kit, server);
  mxruntime::SetInfoSink(nullptr);
  return 0;
}
