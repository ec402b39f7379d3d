#pragma once
// The program started as SERVER on a free loopback port, with its port map
// ("COM1=/path,...") leading to simulators. Its stderr, where every drive
// frame is logged, is read all the time: a full pipe would stall the server
// and pass for a slow link.
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "tests/e2e/ProcessKit.h"

class ServerProgram {
 public:
  ServerProgram(const std::string& program, const std::string& portMap)
      : process_(program, {"SERVER", "-NoForm", "-NoAuto"},
                 {"DRAVONETH_PORTMAP=" + portMap, "DRAVONETH_REMOTE_LISTEN=127.0.0.1:0"}),
        reader_([this] {
          while (!stop_.load()) {
            std::lock_guard lock(lock_);
            process_.Drain(5);
          }
        }) {
    const std::string marker = "Remote server: listening on 127.0.0.1:";
    if (WaitForText(marker, 10000)) {
      const std::string text = Stderr();
      port_ = std::stoi(text.substr(text.find(marker) + marker.size()));
    }
  }
  ~ServerProgram() {
    stop_.store(true);
    reader_.join();
  }
  ServerProgram(const ServerProgram&) = delete;
  ServerProgram& operator=(const ServerProgram&) = delete;

  // The port it listens on; 0 when it did not say.
  int Port() const { return port_; }
  std::string Stderr() {
    std::lock_guard lock(lock_);
    return process_.Stderr();
  }
  bool WaitForText(const std::string& text, int ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (Stderr().find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }
  void Signal(int sig) { process_.Signal(sig); }

 private:
  ChildProgram process_;
  std::mutex lock_;
  std::atomic<bool> stop_{false};
  std::thread reader_;
  int port_ = 0;
};
