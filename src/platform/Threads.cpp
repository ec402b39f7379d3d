/*
 * Per-thread helpers: name the calling thread, raise its nice value by one, and read the process's
 * CPU clock.
 */
#include "platform/Threads.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <ctime>

namespace platform {

void SetCurrentThreadName(const std::string& name) {
  // A longer name makes pthread_setname_np fail, so it is cut to 15 bytes.
  pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
}

void LowerCurrentThreadPriority() {
  const auto tid = static_cast<id_t>(syscall(SYS_gettid));
  errno = 0;
  const int current = getpriority(PRIO_PROCESS, tid);
  // getpriority may return -1 as a real value, so only errno tells a failure apart.
  if (errno == 0) setpriority(PRIO_PROCESS, tid, current + 1);
}

long long ProcessCpuUs() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000000LL + ts.tv_nsec / 1000;
}

}  // namespace platform
