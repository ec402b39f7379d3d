#pragma once
// SIGINT, SIGTERM and SIGHUP close the program like closing its main form.
// They are blocked in every thread (Block() runs in main() before any thread
// starts) and read from a signalfd by the main loop, so no code runs in an
// asynchronous signal handler. SIGPIPE is ignored: a dead peer is an error
// return, not a death.

namespace platform {

class TerminationSignals {
 public:
  static void Block();  // call before any thread exists
  TerminationSignals();  // needs Block() first; throws std::system_error
  ~TerminationSignals();
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

  int Fd() const { return fd_; }
  // Reads one pending signal; returns its number or 0 when none is pending.
  int Take();

 private:
  int fd_;
};

}  // namespace platform
