/*
 * Creates and manages the simulated drive's pseudo-terminal and reads back the line settings the
 * connected program chose. Open builds a fresh pty, puts its own slave fd into raw mode, and only
 * then swings the link path to the new slave, storing the fds and slave name on success. Close
 * releases both fds, and the destructor calls it. Settings decodes the slave's termios flags into
 * LineSettings, and RemoveLink uses the stored slave name to delete the link only while it still
 * points at this pty.
 */
#include "PseudoTerminal.h"

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "LineSpeed.h"

namespace drivesim {

namespace {

// Joins the failing call's name with the current errno text, so it must run before any later call
// that could change errno.
std::string Errno(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

}  // namespace

std::string LineSettings::Describe() const {
  return "speed=" + std::to_string(speed) + " csize=" + std::to_string(dataBits) + " parity=" + parity +
         " stop=" + std::to_string(stopBits) + " raw=" + (raw ? "1" : "0") + " crtscts=" + (crtscts ? "1" : "0") +
         " ixon=" + (ixon ? "1" : "0");
}

PseudoTerminal::~PseudoTerminal() { Close(); }

std::string PseudoTerminal::Open(const std::string& link) {
  // Any previous pty is released first, so one object never holds two.
  Close();
  int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (master < 0) return Errno("posix_openpt");
  char name[PATH_MAX];
  if (grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, name, sizeof name) != 0) {
    // The message is captured before close, which may overwrite errno.
    const std::string error = Errno("pty setup");
    ::close(master);
    return error;
  }
  // Our own slave fd, raw from the start: nothing is echoed back to the
  // master before the program opens the line and sets it up.
  int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave < 0) {
    const std::string error = Errno("open pty slave");
    ::close(master);
    return error;
  }
  struct termios t {};
  if (tcgetattr(slave, &t) == 0) {
    cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    // CLOCAL makes the line ignore modem control and CREAD enables the receiver, so the program
    // can open and read it without carrier.
    tcsetattr(slave, TCSANOW, &t);
  }
  // Replace the link atomically: a program that opens it meanwhile sees
  // either the old pty or the new one, never nothing.
  const std::string temporary = link + ".tmp" + std::to_string(::getpid());
  ::unlink(temporary.c_str());
  // rename replaces an existing link in one step; on either failure the temporary link and both
  // fds are undone, so nothing stays open.
  if (::symlink(name, temporary.c_str()) != 0 || ::rename(temporary.c_str(), link.c_str()) != 0) {
    const std::string error = Errno(("link " + link).c_str());
    ::unlink(temporary.c_str());
    ::close(slave);
    ::close(master);
    return error;
  }
  master_ = master;
  slave_ = slave;
  slavePath_ = name;
  return {};
}

void PseudoTerminal::Close() {
  if (slave_ >= 0) ::close(slave_);
  if (master_ >= 0) ::close(master_);
  // Both fields return to -1, so a second Close, such as the destructor after an explicit one,
  // closes nothing.
  slave_ = master_ = -1;
}

std::optional<LineSettings> PseudoTerminal::Settings() const {
  struct termios t {};
  if (slave_ < 0 || tcgetattr(slave_, &t) != 0) return std::nullopt;
  LineSettings s;
  // A speed that ReadLineSpeed cannot report shows as 0.
  s.speed = ReadLineSpeed(slave_).value_or(0);
  switch (t.c_cflag & CSIZE) {
    case CS5:
      s.dataBits = 5;
      break;
    case CS6:
      s.dataBits = 6;
      break;
    case CS7:
      s.dataBits = 7;
      break;
    default:
      s.dataBits = 8;
      break;
  }
  if (!(t.c_cflag & PARENB)) {
    s.parity = "none";
  } else if (t.c_cflag & CMSPAR) {
    s.parity = (t.c_cflag & PARODD) ? "mark" : "space";
  } else {
    s.parity = (t.c_cflag & PARODD) ? "odd" : "even";
  }
  s.stopBits = (t.c_cflag & CSTOPB) ? 2 : 1;
  // Raw: no line editing, echo, signals or byte translation in either direction.
  s.raw = !(t.c_lflag & (ICANON | ECHO | ECHONL | ISIG | IEXTEN)) && !(t.c_oflag & OPOST) &&
          !(t.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP | PARMRK | BRKINT));
  s.crtscts = (t.c_cflag & CRTSCTS) != 0;
  s.ixon = (t.c_iflag & IXON) != 0;
  return s;
}

void PseudoTerminal::RemoveLink(const std::string& link) const {
  if (slavePath_.empty()) return;
  char target[PATH_MAX];
  // readlink does not terminate the text, so one byte is kept back for the terminator written
  // below.
  const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
  if (n < 0) return;
  target[n] = '\0';
  // A link that now points elsewhere, such as at a newer pty, is left alone.
  if (slavePath_ == target) ::unlink(link.c_str());
}

}  // namespace drivesim
