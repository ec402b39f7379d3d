#pragma once
// An auto-reset event that poll() can wait on: Set() from any thread makes the
// descriptor readable until Drain() consumes it. Several Sets before one
// Drain collapse into one wake-up, as a Windows auto-reset event would.

namespace platform {

class EventFd {
 public:
  EventFd();  // throws std::system_error when the kernel refuses an eventfd
  ~EventFd();
  EventFd(const EventFd&) = delete;
  EventFd& operator=(const EventFd&) = delete;

  int Fd() const { return fd_; }
  void Set();
  // Returns true when the event was set.
  bool Drain();

 private:
  int fd_;
};

}  // namespace platform
