#pragma once
// The drive's end of the serial line: a pseudo-terminal whose slave side the
// link path points at. The simulator keeps a raw fd on its own slave side
// open, so the master never sees a hang-up when the program closes and
// reopens the port, and so it can read back what the program configured.
#include <cstdint>
#include <optional>
#include <string>

namespace drivesim {

struct LineSettings {
  uint32_t speed = 0;
  int dataBits = 8;
  std::string parity = "none";  // none, odd, even, mark, space
  int stopBits = 1;
  bool raw = true;
  bool crtscts = false;
  bool ixon = false;

  std::string Describe() const;  // "speed=N csize=N parity=.. stop=N raw=N crtscts=N ixon=N"
};

class PseudoTerminal {
 public:
  PseudoTerminal() = default;
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  // Creates a new pty and atomically points `link` at its slave. Returns an
  // error text on failure (and leaves nothing open).
  std::string Open(const std::string& link);
  // Hang-up: closes both our fds; the program's fd sees POLLHUP.
  void Close();
  bool IsOpen() const { return master_ >= 0; }
  int MasterFd() const { return master_; }
  const std::string& SlavePath() const { return slavePath_; }

  std::optional<LineSettings> Settings() const;
  // Removes `link` if it still points at the last slave we opened.
  void RemoveLink(const std::string& link) const;

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string slavePath_;
};

}  // namespace drivesim
