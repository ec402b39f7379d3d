#pragma once
// A pseudo-terminal made by the test: the port under test opens the slave
// path, the test plays the other end on the master.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>

class PtyPair {
 public:
  PtyPair() {
    int slave = -1;
    char name[256] = {};
    if (openpty(&master_, &slave, name, nullptr, nullptr) == 0) {
      termios t{};
      tcgetattr(master_, &t);
      cfmakeraw(&t);
      tcsetattr(master_, TCSANOW, &t);
      // Never block: with the slave closed a read may wait for ever.
      fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
      close(slave);  // the port opens it by name
      path_ = name;
    }
  }
  ~PtyPair() { CloseMaster(); }

  const std::string& SlavePath() const { return path_; }
  void Write(const std::string& bytes) const {
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
      if (n > 0) {
        done += static_cast<size_t>(n);
      } else {
        pollfd p{master_, POLLOUT, 0};
        if (poll(&p, 1, 100) <= 0 || (p.revents & (POLLHUP | POLLERR))) return;
      }
    }
  }
  // Reads until `count` bytes came or `ms` passed.
  std::string Read(size_t count, int ms = 2000) const {
    std::string out;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (out.size() < count && std::chrono::steady_clock::now() < deadline) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 10) <= 0) continue;
      char buf[65536];
      const ssize_t n = read(master_, buf, std::min(sizeof buf, count - out.size()));
      if (n > 0) out.append(buf, static_cast<size_t>(n));
    }
    return out;
  }
  void CloseMaster() {
    if (master_ >= 0) close(master_);
    master_ = -1;
  }

 private:
  int master_ = -1;
  std::string path_;
};
