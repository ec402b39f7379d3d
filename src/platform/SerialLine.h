#pragma once
// The operating-system side of a serial line: open a tty exclusively, put it
// into raw mode with the wanted speed and frame, and the small ioctls the
// ports need. Errors come back as a status with the errno text; the ports
// turn them into their own messages.
#include <termios.h>

#include <cstdint>
#include <string>

namespace platform {

struct SerialSettings {
  uint32_t baudRate = 9600;
  uint8_t byteSize = 8;  // 5..8
  uint8_t parity = 0;    // 0 none, 1 odd, 2 even, 3 mark, 4 space
  uint8_t stopBits = 0;  // 0 one, 1 one and a half (refused), 2 two
};

enum class SerialStep { Ok, Open, NotCharDevice, Locked, Timeouts, Settings };

struct SerialResult {
  SerialStep step = SerialStep::Ok;
  std::string detail;  // errno text for the debug log
  bool ok() const { return step == SerialStep::Ok; }
};

class SerialLine {
 public:
  SerialLine() = default;
  ~SerialLine() { Close(); }
  SerialLine(const SerialLine&) = delete;
  SerialLine& operator=(const SerialLine&) = delete;

  // Opens non-blocking, exclusive (flock also refuses a second open of the
  // same device within this process), raw, reads returning at once.
  SerialResult Open(const std::string& path, const SerialSettings& settings);
  // Restores the settings found at open and closes.
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  int Fd() const { return fd_; }

  // Bytes waiting to be read, or -1 with errno set.
  int Queued() const;
  // read()/write() that retry on EINTR; -1 with errno as the system left it.
  long Read(void* buffer, size_t count) const;
  long Write(const void* buffer, size_t count) const;
  bool SetBreak(bool on) const;

 private:
  int fd_ = -1;
  termios saved_{};
  bool savedValid_ = false;
};

// Speeds outside the classic Bxxx table go through termios2 (BOTHER).
bool SetCustomBaudRate(int fd, uint32_t baudRate);

}  // namespace platform
