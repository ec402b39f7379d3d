/*
 * Opens a serial tty for exclusive raw use and gives it back as it was found. Open checks that the
 * path is a character device, takes TIOCEXCL and a non-blocking flock, saves the current termios
 * and only then lets ApplySettings build the frame. Any failure along the way restores and closes
 * the descriptor, so the object stays closed. Close undoes the same steps in reverse. Queued,
 * Read, Write and SetBreak work on fd_ and expect a successful Open before them.
 */
#include "platform/SerialLine.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {
namespace {

// Exact matches only; any other rate, for example 250000, gives B0, which ApplySettings takes as
// the signal to use SetCustomBaudRate.
speed_t StandardSpeed(uint32_t baud) {
  switch (baud) {
    case 50: return B50;
    case 75: return B75;
    case 110: return B110;
    case 134: return B134;
    case 150: return B150;
    case 200: return B200;
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 1800: return B1800;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    case 460800: return B460800;
    case 500000: return B500000;
    case 576000: return B576000;
    case 921600: return B921600;
    case 1000000: return B1000000;
    case 1152000: return B1152000;
    case 1500000: return B1500000;
    case 2000000: return B2000000;
    default: return B0;
  }
}

// Reads errno when called, so it must run before any other call can change errno.
std::string ErrnoText(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// Starts from the device's current attributes, and nothing reaches the device before the tcsetattr
// below, so a refused field leaves the line untouched.
SerialResult ApplySettings(int fd, const SerialSettings& s) {
  termios t{};
  if (tcgetattr(fd, &t) != 0) return {SerialStep::Settings, ErrnoText("tcgetattr")};
  // Raw: cooked defaults would turn CR into LF, swallow 0x03/0x11/0x13/0x7F
  // and echo bytes back to the drive.
  cfmakeraw(&t);
  t.c_cflag |= CLOCAL | CREAD;
  // Every frame bit is cleared so the switches below set it from scratch; OR-ing CS7 onto a
  // leftover CS8 would still read as CS8. Hardware flow control and hangup on close go too.
  t.c_cflag &= ~(CRTSCTS | HUPCL | CSIZE | CSTOPB | PARENB | PARODD | CMSPAR);
  // With software flow control off, XON and XOFF bytes arrive as plain data.
  t.c_iflag &= ~(IXON | IXOFF | IXANY);
  switch (s.byteSize) {
    case 5: t.c_cflag |= CS5; break;
    case 6: t.c_cflag |= CS6; break;
    case 7: t.c_cflag |= CS7; break;
    case 8: t.c_cflag |= CS8; break;
    default: return {SerialStep::Settings, "byte size " + std::to_string(s.byteSize)};
  }
  // CMSPAR fixes the parity bit: together with PARODD it is always 1 (mark, code 3), without it
  // always 0 (space, code 4).
  switch (s.parity) {
    case 0: break;
    case 1: t.c_cflag |= PARENB | PARODD; break;
    case 2: t.c_cflag |= PARENB; break;
    case 3: t.c_cflag |= PARENB | CMSPAR | PARODD; break;
    case 4: t.c_cflag |= PARENB | CMSPAR; break;
    default: return {SerialStep::Settings, "parity " + std::to_string(s.parity)};
  }
  // Code 0 is one stop bit and 2 is two; 1 and every other value are refused.
  if (s.stopBits == 2)
    t.c_cflag |= CSTOPB;
  else if (s.stopBits != 0)
    return {SerialStep::Settings, "stop bits code " + std::to_string(s.stopBits)};
  // With both at zero a read returns at once with whatever has arrived, possibly nothing.
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  const speed_t speed = StandardSpeed(s.baudRate);
  // For a non-standard rate the termios speed is left alone here and set through SetCustomBaudRate
  // once tcsetattr has applied the frame.
  if (speed != B0) {
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
  }
  if (tcsetattr(fd, TCSANOW, &t) != 0) return {SerialStep::Settings, ErrnoText("tcsetattr")};
  if (speed == B0 && !SetCustomBaudRate(fd, s.baudRate))
    return {SerialStep::Settings, ErrnoText(("baud rate " + std::to_string(s.baudRate)).c_str())};
  // DTR and RTS inactive; pseudo-terminals have no modem lines.
  int lines = TIOCM_DTR | TIOCM_RTS;
  // Any other error makes the whole Open fail, and Open then restores the saved settings.
  if (ioctl(fd, TIOCMBIC, &lines) != 0 && errno != ENOTTY && errno != EINVAL)
    return {SerialStep::Settings, ErrnoText("TIOCMBIC")};
  return {};
}

}  // namespace

// Close comes first, so opening again lets go of the previous device; on every failure path below
// fd_ stays -1.
SerialResult SerialLine::Open(const std::string& path, const SerialSettings& settings) {
  Close();
  // O_NOCTTY keeps the device from becoming the controlling terminal, and O_NONBLOCK keeps open
  // from waiting for a modem carrier.
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {SerialStep::Open, ErrnoText(path.c_str())};
  struct stat st {};
  // Regular files, pipes and sockets are refused here, before any tty ioctl is tried on them.
  if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) {
    close(fd);
    return {SerialStep::NotCharDevice, path + " is not a character device"};
  }
  ioctl(fd, TIOCEXCL);  // keeps other processes out; root passes it, flock does not
  // LOCK_NB makes a lock held elsewhere fail at once, which is reported as Locked, instead of
  // waiting.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // The result is built before close so that it carries the errno of flock, not one that close
    // may leave.
    SerialResult r{SerialStep::Locked, ErrnoText(path.c_str())};
    close(fd);
    return r;
  }
  // Saved before ApplySettings changes anything; it is used both to undo a failed apply and,
  // later, by Close.
  termios saved{};
  if (tcgetattr(fd, &saved) != 0) {
    SerialResult r{SerialStep::Timeouts, ErrnoText("tcgetattr")};
    close(fd);
    return r;
  }
  SerialResult applied = ApplySettings(fd, settings);
  if (!applied.ok()) {
    tcsetattr(fd, TCSANOW, &saved);
    close(fd);
    return applied;
  }
  // The members are set only when every step has succeeded.
  fd_ = fd;
  saved_ = saved;
  savedValid_ = true;
  return {};
}

// Does nothing when not open, so both Open and the destructor can call it without checking first.
void SerialLine::Close() {
  if (fd_ < 0) return;
  if (savedValid_) tcsetattr(fd_, TCSANOW, &saved_);
  // Drops the TIOCEXCL taken in Open, so the next open of the device is not refused.
  ioctl(fd_, TIOCNXCL);
  // Now, not at the last reference: a thread still inside poll() on this
  // descriptor keeps the file alive, and the line would look taken.
  flock(fd_, LOCK_UN);
  close(fd_);
  fd_ = -1;
  savedValid_ = false;
}

// Uses the FIONREAD count; an ioctl failure returns -1 and leaves errno as the call set it.
int SerialLine::Queued() const {
  int n = 0;
  if (ioctl(fd_, FIONREAD, &n) != 0) return -1;
  return n;
}

// Only an interrupted call is retried; every other -1 goes back to the caller with its errno.
long SerialLine::Read(void* buffer, size_t count) const {
  ssize_t n;
  while ((n = read(fd_, buffer, count)) < 0 && errno == EINTR) {
  }
  return static_cast<long>(n);
}

// May write fewer bytes than count, and the caller must send the rest.
long SerialLine::Write(const void* buffer, size_t count) const {
  ssize_t n;
  while ((n = write(fd_, buffer, count)) < 0 && errno == EINTR) {
  }
  return static_cast<long>(n);
}

// With on true the line stays in break until the next call with false.
bool SerialLine::SetBreak(bool on) const { return ioctl(fd_, on ? TIOCSBRK : TIOCCBRK) == 0; }

}  // namespace platform
