/*
 * Builds the set SIGINT, SIGTERM and SIGHUP. Block masks that set in the calling thread, so
 * threads started afterwards inherit the mask, and ignores SIGPIPE. The constructor opens a
 * non-blocking signalfd on the same set, and Take reads one pending signal from it. If the signals
 * are not blocked, their default action runs and they never reach the descriptor.
 */
#include "platform/TerminationSignals.h"

#include <pthread.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace platform {
namespace {

sigset_t TerminationSet() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  return set;
}

}  // namespace

void TerminationSignals::Block() {
  const sigset_t set = TerminationSet();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

TerminationSignals::TerminationSignals() {
  const sigset_t set = TerminationSet();
  fd_ = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
  if (fd_ < 0) throw std::system_error(errno, std::generic_category(), "signalfd");
}

TerminationSignals::~TerminationSignals() { close(fd_); }

// Returns 0 both when nothing is pending (the read fails with EAGAIN) and on a short read.
int TerminationSignals::Take() {
  signalfd_siginfo info{};
  ssize_t n;
  while ((n = read(fd_, &info, sizeof info)) < 0 && errno == EINTR) {
  }
  return n == static_cast<ssize_t>(sizeof info) ? static_cast<int>(info.ssi_signo) : 0;
}

}  // namespace platform
