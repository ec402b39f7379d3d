#pragma once
// The operating-system side of a TCP connection: non-blocking sockets that
// are closed on exec, a listener, a connection started without waiting, and
// sends that never raise SIGPIPE (a peer that reset its end must cost the
// link, not the process). Failures raise std::system_error with the call and
// the address in the text; reads and writes report "would block" and "closed"
// as results, since both are everyday events of a link.
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

class TcpSocket {
 public:
  TcpSocket() = default;
  explicit TcpSocket(int fd) : fd_(fd) {}
  ~TcpSocket() { Close(); }
  TcpSocket(TcpSocket&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  TcpSocket& operator=(TcpSocket&& other) noexcept;
  TcpSocket(const TcpSocket&) = delete;
  TcpSocket& operator=(const TcpSocket&) = delete;

  // Bound to address:port ("0.0.0.0", "8000"; port "0" takes a free one)
  // and listening.
  static TcpSocket Listen(const std::string& address, const std::string& port);
  // Starts connecting to host:port (a name or a numeric address); the socket
  // turns writable when the attempt has ended, and ConnectError tells how.
  static TcpSocket Connect(const std::string& host, const std::string& port);

  int Fd() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }
  void Close();

  // 0 once connected, else the errno of the failed attempt.
  int ConnectError() const;
  // A pending connection, or an invalid socket when none is waiting; the
  // peer's address as text ("127.0.0.1" or "::1") goes to peer.
  TcpSocket Accept(std::string& peer) const;
  // The port this socket is bound to.
  uint16_t LocalPort() const;

  // Bytes read or written, kClosed when the peer has closed (reads only),
  // kWouldBlock, or kFailed with errno set.
  static constexpr long kClosed = 0;
  static constexpr long kWouldBlock = -1;
  static constexpr long kFailed = -2;
  long Receive(char* buffer, size_t size) const;
  long Send(const char* data, size_t size) const;

 private:
  int fd_ = -1;
};

// "host:port" or "[v6 address]:port" split; without a port the default.
void SplitHostPort(const std::string& text, const std::string& defaultPort, std::string& host, std::string& port);

}  // namespace platform
