#pragma once
// The drive's side of a 0xA5 line for the talk server's tests, on the master
// of a test pseudo-terminal: it reads request frames and answers what the
// test's handler returns. Written here on purpose, apart from the program's
// framing code.
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/talk/PtyPair.h"

struct FakeAnswer {
  std::string body;
  int delayMs = 0;
};

class FakeRsDrive {
 public:
  using Handler = std::function<std::vector<FakeAnswer>(const std::string& request)>;

  explicit FakeRsDrive(Handler handler) : handler_(std::move(handler)) {
    thread_ = std::thread([this] { Run(); });
  }
  ~FakeRsDrive() {
    stop_ = true;
    thread_.join();
  }
  const std::string& SlavePath() const { return pty_.SlavePath(); }
  std::vector<std::string> Requests() {
    std::lock_guard lock(lock_);
    return requests_;
  }
  // A frame the drive sends on its own.
  void SendUnsolicited(const std::string& body) { Write(Frame(body)); }

  static std::string Frame(const std::string& body) {
    uint8_t sum = 0;
    for (char c : body) sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(c));
    std::string f;
    f.push_back(static_cast<char>(0xA5));
    f.push_back(static_cast<char>(body.size()));
    f.push_back(static_cast<char>(sum));
    return f + body;
  }

 private:
  void Write(const std::string& bytes) {
    std::lock_guard lock(writeLock_);
    pty_.Write(bytes);
  }
  void Run() {
    std::string in;
    while (!stop_) {
      const std::string chunk = pty_.Read(1, 20);
      in += chunk;
      // Hunt, then take whole frames.
      while (!in.empty() && static_cast<uint8_t>(in[0]) != 0xA5) in.erase(0, 1);
      if (in.size() < 3) continue;
      const size_t n = static_cast<uint8_t>(in[1]);
      if (in.size() < 3 + n) continue;
      const std::string body = in.substr(3, n);
      in.erase(0, 3 + n);
      {
        std::lock_guard lock(lock_);
        requests_.push_back(body);
      }
      for (const FakeAnswer& a : handler_(body)) {
        if (a.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(a.delayMs));
        Write(Frame(a.body));
      }
    }
  }

  PtyPair pty_;
  Handler handler_;
  std::atomic<bool> stop_{false};
  std::mutex lock_, writeLock_;
  std::vector<std::string> requests_;
  std::thread thread_;
};
