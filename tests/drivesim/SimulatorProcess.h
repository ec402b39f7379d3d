#pragma once
// Test kit for the simulator as a program: starts build/bin/drivesim in a
// scratch directory, talks to its control socket, reads its frame log, and
// plays the program's side of the serial line with framing written here
// (independent of the simulator's own codec).
#include <sys/types.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace simtest {

using Bytes = std::vector<uint8_t>;

Bytes FromHex(const std::string& digits);  // "10 00 EF" or "1000EF"
std::string ToHex(const Bytes& bytes);     // "10 00 EF"

// The 0xA5 frame, encoded by the test itself.
Bytes Frame(const Bytes& body);

class SimulatorProcess {
 public:
  // Starts the simulator with --link, --control and --log in a fresh scratch
  // directory plus `args`, and waits for "ready". `imageText`, when given, is
  // written to image.img there and passed with --image.
  explicit SimulatorProcess(const std::vector<std::string>& args = {}, const std::string& imageText = {});
  ~SimulatorProcess();
  SimulatorProcess(const SimulatorProcess&) = delete;
  SimulatorProcess& operator=(const SimulatorProcess&) = delete;

  bool Ready() const { return ready_; }
  pid_t Pid() const { return pid_; }
  const std::string& Dir() const { return dir_; }
  std::string Link() const { return dir_ + "/link"; }
  std::string LogPath() const { return dir_ + "/frames.log"; }
  std::string ControlPath() const { return dir_ + "/control"; }
  const std::string& SlavePath() const { return slavePath_; }
  std::string Stderr() const;

  // One command on a long-lived control connection; returns the reply line
  // (without newline), or "" when none came within the timeout.
  std::string Control(const std::string& line, int timeoutMs = 3000);
  // The same on a connection of its own, closed afterwards.
  std::string ControlOnce(const std::string& line, int timeoutMs = 3000);
  // The drive's memory from `address` on, through "peek"; empty when the
  // simulator refused (the test fails then).
  Bytes Peek(uint32_t address, size_t count);
  // How many bytes of `expected` (address, byte) the drive's memory does
  // not hold, read in one peek from the lowest to the highest address.
  size_t BytesDiffering(const std::map<uint32_t, uint8_t>& expected);
  // The frame log's lines after the header; lines with `tag` only if given.
  std::vector<std::string> Log(const std::string& tag = {}) const;
  // The data of each log line with `tag` ("RX" → "10 00 10 00").
  std::vector<std::string> LogData(const std::string& tag) const;

  // Sends SIGTERM and waits; returns the exit status, or -1 on a timeout.
  int Terminate(int signal = 15);
  bool Running();

 private:
  std::string dir_;
  pid_t pid_ = -1;
  int stdout_ = -1;
  int control_ = -1;
  std::string slavePath_;
  bool ready_ = false;
};

// The program's end of the serial line.
class LineClient {
 public:
  explicit LineClient(const std::string& path);
  ~LineClient();
  LineClient(const LineClient&) = delete;
  LineClient& operator=(const LineClient&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  int Fd() const { return fd_; }
  void Write(const Bytes& bytes);
  void Send(const Bytes& body) { Write(Frame(body)); }
  // Next frame with a good checksum within the timeout (hunting past
  // anything else), or nothing.
  std::optional<Bytes> Receive(int timeoutMs = 1000);
  // Like the program: forget stale input, send, wait for the answer.
  std::optional<Bytes> Exchange(const Bytes& request, int timeoutMs = 1000);
  // Raw bytes until `count` arrived or the timeout passed.
  Bytes ReadRaw(size_t count, int timeoutMs);
  // Everything that arrives until the line has been quiet for `quietMs`.
  Bytes Drain(int quietMs = 50);
  // True when the line reports a hang-up within the timeout.
  bool WaitHangUp(int timeoutMs);
  // Sets the speed, as the program's port setup does.
  void SetSpeed(unsigned speedConstant);

 private:
  bool ReadSome(int timeoutMs);

  int fd_ = -1;
  Bytes pending_;  // received, not yet consumed
};

}  // namespace simtest
