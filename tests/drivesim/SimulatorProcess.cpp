/*
 * Runs the drivesim binary as a child process in a fresh directory under /tmp, waits until its
 * stdout has shown the serial path and "ready", and later ends it with a signal, reaps it and
 * deletes the directory. Tests reach the running child in two ways: newline-terminated commands
 * over a Unix stream socket, and LineClient, which opens the printed path as a raw terminal and
 * trades frames made of a start byte 0xA5, a length byte, an 8-bit sum and the body. The
 * destructor fails the current test on a nonzero exit or on sanitizer text in the child's stderr.
 * Hex helpers convert between byte vectors and the spaced text used in expectations.
 */
#include "SimulatorProcess.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace simtest {

namespace {

using Clock = std::chrono::steady_clock;

// Clamps at zero because poll treats a negative timeout as waiting forever; a passed deadline then
// makes poll return at once.
int MsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

// Only spaces are removed before digits are taken in pairs, and a lone trailing digit is dropped
// by the i + 1 bound; "10 00 EF" becomes "1000EF" and then {0x10, 0x00, 0xEF}.
Bytes FromHex(const std::string& digits) {
  Bytes out;
  std::string clean;
  for (char c : digits) {
    if (c != ' ') clean += c;
  }
  for (size_t i = 0; i + 1 < clean.size(); i += 2)
    out.push_back(static_cast<uint8_t>(std::stoul(clean.substr(i, 2), nullptr, 16)));
  return out;
}

// Produces upper-case pairs joined by single spaces, with no trailing space; an empty vector gives
// "".
std::string ToHex(const Bytes& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i) out += ' ';
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
  }
  return out;
}

// The sum is the bodies' bytes added modulo 256, so the body {0x10, 0x00} is framed as A5 02 10 10
// 00.
Bytes Frame(const Bytes& body) {
  uint8_t sum = 0;
  for (uint8_t b : body) sum = static_cast<uint8_t>(sum + b);
  Bytes out(3 + body.size());
  out[0] = 0xA5;
  out[1] = static_cast<uint8_t>(body.size());
  out[2] = sum;
  std::copy(body.begin(), body.end(), out.begin() + 3);
  return out;
}

// --- SimulatorProcess ------------------------------------------------------

SimulatorProcess::SimulatorProcess(const std::vector<std::string>& args, const std::string& imageText) {
  // mkdtemp rewrites the X characters in place; if it fails, dir_ stays empty and ready_ stays
  // false.
  char pattern[] = "/tmp/drivesim-test-XXXXXX";
  if (!mkdtemp(pattern)) return;
  dir_ = pattern;
  // Link(), ControlPath() and LogPath() are built from dir_, so they are only usable after dir_ is
  // set on the line above.
  std::vector<std::string> argv{DRIVESIM_BINARY, "--link", Link(), "--control", ControlPath(), "--log", LogPath()};
  if (!imageText.empty()) {
    std::ofstream(dir_ + "/image.img") << imageText;
    argv.push_back("--image");
    argv.push_back(dir_ + "/image.img");
  }
  argv.insert(argv.end(), args.begin(), args.end());

  int out[2];
  // O_CLOEXEC keeps the read end out of the executed program, and dup2 gives the child's stdout a
  // copy without that flag.
  if (pipe2(out, O_CLOEXEC) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    dup2(out[1], 1);
    const int err = open((dir_ + "/stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (err >= 0) dup2(err, 2);
    std::vector<char*> cargv;
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    execv(cargv[0], cargv.data());
    // _exit rather than exit, so a failed execv does not run the parent's destructors or test
    // machinery inside the child; 127 is the status the parent then sees.
    _exit(127);
  }
  // Closing the parent's write end lets read return 0 once the child exits, which ends the wait
  // below instead of stalling until the deadline.
  close(out[1]);
  stdout_ = out[0];

  // stdout: the slave path, then "ready".
  std::string text;
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (text.find("ready\n") == std::string::npos) {
    pollfd p{stdout_, POLLIN, 0};
    // A timeout or poll error leaves ready_ false, and the constructor returns with whatever the
    // child had printed discarded.
    if (poll(&p, 1, MsLeft(deadline)) <= 0) return;
    char buffer[256];
    const ssize_t n = read(stdout_, buffer, sizeof buffer);
    if (n <= 0) return;
    text.append(buffer, static_cast<size_t>(n));
  }
  slavePath_ = text.substr(0, text.find('\n'));
  // Readiness needs the output to be exactly "<path>\nready\n"; for "/dev/pts/7\nready\n"
  // slavePath_ is "/dev/pts/7" and ready_ is true, while any extra line makes it false.
  ready_ = text == slavePath_ + "\nready\n";
}

SimulatorProcess::~SimulatorProcess() {
  // Every run ends the way the program leaves it: SIGTERM and a clean exit,
  // so a sanitizer report or a crash in the child fails the test that ran it.
  if (pid_ > 0 && Running()) {
    // Terminate gives 128 plus the signal number when the child died from a signal and -1 after a
    // forced kill, so both count as failures here.
    const int status = Terminate(SIGTERM);
    if (status != 0) ADD_FAILURE() << "drivesim exited with " << status << ":\n" << Stderr();
  }
  // Stderr is checked even when the child had already exited on its own, and is read from the file
  // the child's fd 2 was redirected to.
  const std::string errors = Stderr();
  if (errors.find("Sanitizer") != std::string::npos || errors.find("runtime error") != std::string::npos) {
    ADD_FAILURE() << errors;
  }
  if (control_ >= 0) close(control_);
  if (stdout_ >= 0) close(stdout_);
  if (!dir_.empty()) {
    std::error_code ignored;
    // The error_code overload keeps remove_all from throwing inside the destructor.
    std::filesystem::remove_all(dir_, ignored);
  }
}

std::string SimulatorProcess::Stderr() const {
  std::ifstream in(dir_ + "/stderr.txt");
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A non-blocking waitpid reaps a child that has exited and clears pid_, so the destructor and
// Terminate then skip it; its exit status is not kept.
bool SimulatorProcess::Running() {
  if (pid_ <= 0) return false;
  int status;
  if (waitpid(pid_, &status, WNOHANG) == pid_) {
    pid_ = -1;
    return false;
  }
  return true;
}

// Polls every 2 ms for up to 10 seconds after sending the signal; a child stopped by SIGTERM
// without a handler yields 128 + 15 = 143.
int SimulatorProcess::Terminate(int signal) {
  if (pid_ <= 0) return -1;
  kill(pid_, signal);
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (Clock::now() < deadline) {
    int status;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // After the deadline the child is killed outright and waited for without WNOHANG, so it is
  // always reaped before returning.
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
  return -1;
}

namespace {

int ConnectControl(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // sockaddr_un is zero-initialised and the copy stops one byte short, so sun_path always ends in
  // a zero byte, truncating paths that are too long.
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Reads one byte at a time so nothing past the newline is consumed, which leaves a later reply
// intact on a reused connection; any short send, timeout or end of stream gives "".
std::string Converse(int fd, const std::string& line, int timeoutMs) {
  const std::string text = line + "\n";
  // MSG_NOSIGNAL turns a write to a closed socket into an error return instead of a SIGPIPE that
  // would kill the test process.
  if (send(fd, text.data(), text.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(text.size())) return {};
  std::string reply;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (reply.empty() || reply.back() != '\n') {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, MsLeft(deadline)) <= 0) return {};
    char c;
    if (read(fd, &c, 1) != 1) return {};
    reply += c;
  }
  reply.pop_back();
  return reply;
}

}  // namespace

std::string SimulatorProcess::Control(const std::string& line, int timeoutMs) {
  // Connects lazily and keeps the socket; a failed connect leaves control_ at -1, so the next call
  // tries again.
  if (control_ < 0) control_ = ConnectControl(ControlPath());
  return control_ < 0 ? std::string() : Converse(control_, line, timeoutMs);
}

std::string SimulatorProcess::ControlOnce(const std::string& line, int timeoutMs) {
  const int fd = ConnectControl(ControlPath());
  if (fd < 0) return {};
  std::string reply = Converse(fd, line, timeoutMs);
  close(fd);
  return reply;
}

Bytes SimulatorProcess::Peek(uint32_t address, size_t count) {
  const std::string reply = Control("peek " + std::to_string(address) + " " + std::to_string(count));
  EXPECT_EQ(reply.substr(0, 3), "OK ") << "peek " << address << " " << count;
  // rfind with position 0 is a prefix test, so only a reply starting with "OK " is decoded.
  return reply.rfind("OK ", 0) == 0 ? FromHex(reply.substr(3)) : Bytes{};
}

// Reads one span from the lowest to the highest key; for {0x1000: 0xEF, 0x1003: 0x12} it peeks 4
// bytes and compares offsets 0 and 3. Bytes beyond a short or empty peek count as differing.
size_t SimulatorProcess::BytesDiffering(const std::map<uint32_t, uint8_t>& expected) {
  if (expected.empty()) return 0;
  const uint32_t first = expected.begin()->first;
  const Bytes memory = Peek(first, expected.rbegin()->first - first + 1);
  size_t differing = 0;
  for (const auto& [address, byte] : expected)
    if (address - first >= memory.size() || memory[address - first] != byte) ++differing;
  return differing;
}

std::vector<std::string> SimulatorProcess::Log(const std::string& tag) const {
  std::ifstream in(LogPath());
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const auto firstBlank = line.find(' ');
    // Drops the first space-separated field; a line with no space gives npos + 1, which wraps to 0
    // and keeps the whole line.
    const std::string rest = line.substr(firstBlank + 1);
    // A tag matches only the whole rest or a prefix followed by a space, so "RX" selects "RX 10
    // 00" but not "RXE 10".
    if (tag.empty() || rest == tag || rest.rfind(tag + " ", 0) == 0) lines.push_back(rest);
  }
  return lines;
}

std::vector<std::string> SimulatorProcess::LogData(const std::string& tag) const {
  std::vector<std::string> data;
  // Strips the tag and the space after it; a line that is exactly the tag gives "".
  for (const auto& line : Log(tag)) data.push_back(line.size() > tag.size() ? line.substr(tag.size() + 1) : "");
  return data;
}

// --- LineClient --------------------------------------------------------------

LineClient::LineClient(const std::string& path) {
  // O_NONBLOCK makes read and write return at once, with poll used for every wait; O_NOCTTY keeps
  // the terminal from becoming the test's controlling terminal.
  fd_ = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) return;
  termios t{};
  tcgetattr(fd_, &t);
  // Raw mode turns off echo, line editing and character translation, any of which would alter
  // binary frames.
  cfmakeraw(&t);
  t.c_cflag |= CLOCAL | CREAD;
  cfsetspeed(&t, B38400);
  tcsetattr(fd_, TCSANOW, &t);
}

LineClient::~LineClient() {
  if (fd_ >= 0) close(fd_);
}

void LineClient::SetSpeed(unsigned speedConstant) {
  termios t{};
  tcgetattr(fd_, &t);
  cfsetspeed(&t, speedConstant);
  tcsetattr(fd_, TCSANOW, &t);
}

void LineClient::Write(const Bytes& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else {
      pollfd p{fd_, POLLOUT, 0};
      // A failed or zero write waits up to one second for the line to become writable; if it does
      // not, the remaining bytes are dropped without notice.
      if (poll(&p, 1, 1000) <= 0) return;
    }
  }
}

bool LineClient::ReadSome(int timeoutMs) {
  pollfd p{fd_, POLLIN, 0};
  if (poll(&p, 1, timeoutMs) <= 0 || !(p.revents & POLLIN)) return false;
  uint8_t buffer[4096];
  const ssize_t n = read(fd_, buffer, sizeof buffer);
  if (n <= 0) return false;
  // Whatever arrived, up to 4096 bytes per call, is appended to pending_ for the framing code to
  // consume.
  pending_.insert(pending_.end(), buffer, buffer + n);
  return true;
}

std::optional<Bytes> LineClient::Receive(int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // Hunt: drop everything before a start byte.
    size_t start = 0;
    while (start < pending_.size() && pending_[start] != 0xA5) ++start;
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(start));
    // The frame is only taken once header and body are buffered; its second byte is the body
    // length, so A5 02 10 10 00 needs all five bytes.
    if (pending_.size() >= 3 && pending_.size() >= 3u + pending_[1]) {
      const size_t n = pending_[1];
      Bytes body(pending_.begin() + 3, pending_.begin() + 3 + static_cast<long>(n));
      uint8_t sum = 0;
      for (uint8_t b : body) sum = static_cast<uint8_t>(sum + b);
      // A zero-length body or a wrong sum discards the whole frame, header included, and the hunt
      // starts again at the next start byte.
      const bool good = n > 0 && sum == pending_[2];
      pending_.erase(pending_.begin(), pending_.begin() + 3 + static_cast<long>(n));
      if (good) return body;
      continue;
    }
    // The deadline is shared across reads, so a stream of bad frames cannot extend the wait beyond
    // timeoutMs.
    if (!ReadSome(MsLeft(deadline))) return std::nullopt;
  }
}

std::optional<Bytes> LineClient::Exchange(const Bytes& request, int timeoutMs) {
  // Drain(0) takes what is already queued without waiting, and clearing pending_ drops it, so an
  // old answer cannot be taken for this request.
  Drain(0);
  pending_.clear();
  Send(request);
  return Receive(timeoutMs);
}

Bytes LineClient::ReadRaw(size_t count, int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (pending_.size() < count && ReadSome(MsLeft(deadline))) {
  }
  // On a timeout fewer than count bytes are returned; bytes beyond count stay in pending_ for
  // later reads.
  const size_t n = std::min(count, pending_.size());
  Bytes out(pending_.begin(), pending_.begin() + static_cast<long>(n));
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(n));
  return out;
}

Bytes LineClient::Drain(int quietMs) {
  // Each read waits up to quietMs, so the total time has no bound while data keeps arriving;
  // pending_ is left empty.
  while (ReadSome(quietMs)) {
  }
  Bytes out;
  out.swap(pending_);
  return out;
}

bool LineClient::WaitHangUp(int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    pollfd p{fd_, POLLIN, 0};
    const int r = poll(&p, 1, MsLeft(deadline));
    if (r <= 0) return false;
    if (p.revents & (POLLHUP | POLLERR)) return true;
    uint8_t buffer[256];
    const ssize_t n = read(fd_, buffer, sizeof buffer);
    // End of stream or EIO on read counts as a hang-up just like POLLHUP or POLLERR; other data
    // read while waiting is discarded.
    if (n == 0 || (n < 0 && errno == EIO)) return true;
  }
}

}  // namespace simtest
