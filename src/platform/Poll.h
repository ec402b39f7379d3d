#pragma once
// Waiting on several file descriptors at once: the thread managers' event
// handles and serial lines, and the headless main loop's wake and signal
// descriptors.
#include <cstddef>

namespace platform {

// What an entry waits for (wanted) and what it found (ready); hang-up and
// error are reported whatever was wanted.
enum TPollFlags : short {
  kPollReadable = 1,
  kPollWritable = 2,
  kPollHangUp = 4,
  kPollError = 8,
};

struct TPollEntry {
  int fd = -1;  // a negative descriptor is skipped
  short wanted = 0;
  short ready = 0;
};

// Waits until an entry is ready or timeoutMs passed (-1: without end). The
// number of ready entries, 0 on timeout, -1 on failure with errno set
// (EINTR when a signal came first).
int Poll(TPollEntry* entries, size_t count, int timeoutMs);

}  // namespace platform
