/*
 * Translates the program's poll flags to POSIX events, makes one poll() call, and maps the results
 * back per entry.
 */
#include "platform/Poll.h"

#include <poll.h>

#include <vector>

namespace platform {

namespace {

short ToPosix(short wanted) {
  short events = 0;
  if (wanted & kPollReadable) events |= POLLIN;
  if (wanted & kPollWritable) events |= POLLOUT;
  return events;
}

short FromPosix(short revents) {
  short ready = 0;
  // Priority data also counts as readable.
  if (revents & (POLLIN | POLLPRI)) ready |= kPollReadable;
  if (revents & POLLOUT) ready |= kPollWritable;
  if (revents & POLLHUP) ready |= kPollHangUp;
  if (revents & (POLLERR | POLLNVAL)) ready |= kPollError;
  return ready;
}

}  // namespace

int Poll(TPollEntry* entries, size_t count, int timeoutMs) {
  // Small sets on the stack: the thread managers wait on at most 17 handles
  // with their lines.
  pollfd local[40];
  std::vector<pollfd> heap;
  pollfd* fds = local;
  // Sets larger than 40 entries fall back to a heap buffer.
  if (count > sizeof(local) / sizeof(local[0])) {
    heap.resize(count);
    fds = heap.data();
  }
  for (size_t i = 0; i < count; ++i) fds[i] = {entries[i].fd, ToPosix(entries[i].wanted), 0};
  const int n = ::poll(fds, count, timeoutMs);
  // On timeout or failure every ready field is reset to 0, so no entry keeps a result from an
  // earlier call.
  for (size_t i = 0; i < count; ++i) entries[i].ready = n > 0 ? FromPosix(fds[i].revents) : 0;
  return n;
}

}  // namespace platform
