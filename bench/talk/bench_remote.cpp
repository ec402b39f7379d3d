// Remote links on loopback, measured: the one-word read round trip through a
// CLIENT's node and a SERVER's node against the unpaced simulator, as a
// ratio to the same read made locally (goal: at most 1.5), once on every
// core and once with this process and the simulator on one core, each
// beside the shortest path a read over a socket can take; then a soak of
// 1,000 connects and disconnects and 10,000 requests from several clients
// against one server, with the process's memory and thread count printed
// before and after (goal: flat). Both ends live in this process, on real
// sockets, each with its own threads, as two programs would have them.
#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "runtime/MxMessage.h"
#include "runtime/MxRemoteMessageConverter.h"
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

// The shortest path a one-word read over a socket can take, as a floor for
// the remote link: the asker writes the frame and reads the reply from its
// own socket, one thread on the other end reads and dispatches the request,
// and the talk server's thread writes the reply as it delivers it. A link
// between two programs needs at least that much.
class ShortestSocketPath {
 public:
  static constexpr uint8_t kDomain = 50;
  explicit ShortestSocketPath(uint16_t transactionNode) : transactionNode_(transactionNode) {
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), size) == 0 && listen(listener, 1) == 0 &&
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
      asker_ = socket(AF_INET, SOCK_STREAM, 0);
      if (connect(asker_, reinterpret_cast<sockaddr*>(&address), size) == 0) relay_ = accept(listener, nullptr, nullptr);
    }
    close(listener);
    const int one = 1;
    setsockopt(asker_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    setsockopt(relay_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    node_.OnMsgEvent = [this](TMxMessage* reply) {
      std::string frame;
      converter_.Encode(*reply, frame);
      MxPutMessage(reply);
      send(relay_, frame.data(), frame.size(), MSG_NOSIGNAL);
    };
    node_.LogOn(*mxruntime::MessageDispatcher(), kDomain);
    relayThread_ = std::thread([this] {
      std::string text;
      while (TMxMessage* request = TakeFrame(relay_, text)) node_.Send(request);
    });
  }
  ~ShortestSocketPath() {
    shutdown(asker_, SHUT_RDWR);
    relayThread_.join();
    node_.LogOff();
    close(asker_);
    close(relay_);
  }
  std::string Read() {
    TMxMessage* request = MxGetMessage();
    request->SetString("1\t0\t4\t10\t0\t10\t0");
    request->SourceNode = 1;
    request->DestNode = transactionNode_;
    request->Tag = 7;
    std::string frame;
    converter_.Encode(*request, frame);
    MxPutMessage(request);
    send(asker_, frame.data(), frame.size(), MSG_NOSIGNAL);
    std::string text;
    TMxMessage* reply = TakeFrame(asker_, text);
    if (reply == nullptr) return "<no reply>";
    std::string line = reply->GetString();
    MxPutMessage(reply);
    return line;
  }

 private:
  // The next frame from the socket as a message; none once it is closed.
  TMxMessage* TakeFrame(int socket, std::string& text) const {
    for (char buffer[4096];;) {
      size_t offset = 0;
      TMxMessage* message = nullptr;
      std::string error;
      if (converter_.TakeFrame(text, offset, message, error) == TMxRemoteMessageConverter::TResult::Frame) {
        text.erase(0, offset);
        return message;
      }
      const long n = recv(socket, buffer, sizeof buffer, 0);
      if (n <= 0) return nullptr;
      text.append(buffer, static_cast<size_t>(n));
    }
  }

  uint16_t transactionNode_;
  int asker_ = -1, relay_ = -1;
  TMxRemoteMessageConverter converter_;
  TMxMessageNode node_;
  std::thread relayThread_;
};

// The median round trip of n one-word reads, in microseconds; 0 on a failure.
double MedianRead(const std::function<std::string()>& read, int n) {
  std::vector<double> us;
  for (int i = 0; i < n; ++i) {
    const auto t0 = Clock::now();
    const std::string reply = read();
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
  ShortestSocketPath shortest(kit.server->TransactionNode());
  const std::function<std::string()> reads[] = {[&] { return asker.Read(0); }, [&] { return asker.Read(22); },
                                                [&] { return shortest.Read(); }};
  for (const auto& read : reads) MedianRead(read, 200);  // warm-up
  // Interleaved rounds, so that a busy moment of the machine hits each.
  std::vector<double> medians[3];
  for (int round = 0; round < 10; ++round)
    for (int i = 0; i < 3; ++i) medians[i].push_back(MedianRead(reads[i], 300));
  double us[3];
  for (int i = 0; i < 3; ++i) {
    std::sort(medians[i].begin(), medians[i].end());
    us[i] = medians[i][medians[i].size() / 2];
  }
  const double ratio = us[0] > 0 ? us[1] / us[0] : 0;
  std::printf("one-word read round trip, no pacing, %s: local %.0f us, through CLIENT and SERVER %.0f us "
              "(%.0f us more), ratio %.2f  (goal <= 1.5)  %s\n",
              cores, us[0], us[1], us[1] - us[0], ratio, ratio > 0 && ratio <= 1.5 ? "ok" : "MISSED");
  std::printf("  the shortest socket path (no task, one thread reading on the far end): %.0f us, ratio %.2f\n", us[2],
              us[0] > 0 ? us[2] / us[0] : 0);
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
