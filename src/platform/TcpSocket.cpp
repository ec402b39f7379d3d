/*
 * Wraps one socket descriptor with move-only ownership, so each descriptor is closed exactly once.
 * Listen and Connect both go through Resolve, which calls getaddrinfo, and FirstUsable, which
 * tries each resolved address in turn until a setup callback accepts it and otherwise throws
 * std::system_error. Accept, Receive and Send retry after EINTR and turn EAGAIN into kWouldBlock
 * rather than an exception. SplitHostPort turns user text into the host and port those calls take.
 */
#include "platform/TcpSocket.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <system_error>

namespace platform {

namespace {

// generic_category makes the code compare equal to std::errc values.
[[noreturn]] void Fail(int error, const std::string& what) {
  throw std::system_error(error, std::generic_category(), what);
}

// Any family other than IPv4 or IPv6 gives an empty string; the buffer holds the longest IPv6
// text.
std::string AddressText(const sockaddr_storage& address) {
  char text[INET6_ADDRSTRLEN] = "";
  if (address.ss_family == AF_INET)
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(address).sin_addr, text, sizeof text);
  else if (address.ss_family == AF_INET6)
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(address).sin6_addr, text, sizeof text);
  return text;
}

// Small frames go out at once: a request waits for its answer.
void NoDelay(int fd) {
  const int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// Frees the getaddrinfo list on every exit from the scope, including when Resolve or Fail throws.
struct AddressList {
  addrinfo* first = nullptr;
  ~AddressList() {
    if (first != nullptr) freeaddrinfo(first);
  }
};

// An empty host is passed as null: with AI_PASSIVE this means the wildcard address, without it the
// loopback address. AF_UNSPEC returns both IPv4 and IPv6 entries. A getaddrinfo failure is raised
// as EINVAL with the gai_strerror text.
void Resolve(const std::string& host, const std::string& port, bool passive, AddressList& list) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = passive ? AI_PASSIVE : 0;
  const int rc = getaddrinfo(host.empty() ? nullptr : host.c_str(), port.c_str(), &hints, &list.first);
  if (rc != 0)
    throw std::system_error(EINVAL, std::generic_category(),
                            "getaddrinfo " + host + ":" + port + ": " + gai_strerror(rc));
}

}  // namespace

// Closes its own descriptor before taking the other's; a move to itself changes nothing.
TcpSocket& TcpSocket::operator=(TcpSocket&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

// Resetting to -1 makes a second Close, or the destructor of a moved-from socket, do nothing.
void TcpSocket::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

namespace {

// The first address of host:port whose socket `setUp` takes; the errno of
// the last failure otherwise.
TcpSocket FirstUsable(const std::string& host, const std::string& port, bool passive,
                      const std::function<bool(int fd, const addrinfo& address)>& setUp, const std::string& what) {
  AddressList list;
  Resolve(host, port, passive, list);
  int error = EADDRNOTAVAIL;
  for (addrinfo* a = list.first; a != nullptr; a = a->ai_next) {
    TcpSocket socket(::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol));
    if (socket.Valid() && setUp(socket.Fd(), *a)) return socket;
    error = errno;
  }
  Fail(error, what + " " + host + ":" + port);
}

}  // namespace

// SO_REUSEADDR lets a restarted program bind a port whose old connections are still in TIME_WAIT.
TcpSocket TcpSocket::Listen(const std::string& address, const std::string& port) {
  return FirstUsable(
      address, port, true,
      [](int fd, const addrinfo& a) {
        const int one = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        // listen runs only when bind has succeeded.
        return ::bind(fd, a.ai_addr, a.ai_addrlen) == 0 && ::listen(fd, SOMAXCONN) == 0;
      },
      "listen on");
}

// On a non-blocking socket connect usually returns EINPROGRESS, which counts as success. Only
// failures that show up at once move on to the next address; a later failure of the chosen address
// shows up through ConnectError. NoDelay is set before connect, so it covers the very first
// segment.
TcpSocket TcpSocket::Connect(const std::string& host, const std::string& port) {
  return FirstUsable(
      host, port, false,
      [](int fd, const addrinfo& a) {
        NoDelay(fd);
        return ::connect(fd, a.ai_addr, a.ai_addrlen) == 0 || errno == EINPROGRESS;
      },
      "connect to");
}

// Meant for use once the socket has turned writable; an error from getsockopt itself is returned
// as its errno.
int TcpSocket::ConnectError() const {
  int error = 0;
  socklen_t size = sizeof error;
  if (getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &size) != 0) return errno;
  return error;
}

// accept4 makes the new descriptor non-blocking and close-on-exec in the same call. EAGAIN
// (nothing waiting) and every other error both give an invalid socket.
TcpSocket TcpSocket::Accept(std::string& peer) const {
  sockaddr_storage address{};
  socklen_t size = sizeof address;
  int fd;
  while ((fd = ::accept4(fd_, reinterpret_cast<sockaddr*>(&address), &size, SOCK_NONBLOCK | SOCK_CLOEXEC)) < 0 &&
         errno == EINTR) {
  }
  if (fd < 0) return TcpSocket();
  NoDelay(fd);
  peer = AddressText(address);
  // An IPv4 peer on a dual-stack listener reads as "::ffff:a.b.c.d".
  if (peer.rfind("::ffff:", 0) == 0 && peer.find('.') != std::string::npos) peer.erase(0, 7);
  return TcpSocket(fd);
}

// After Listen with port "0", this is the port that was picked. It returns 0 when getsockname
// fails or the family is unknown.
uint16_t TcpSocket::LocalPort() const {
  sockaddr_storage address{};
  socklen_t size = sizeof address;
  if (getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0) return 0;
  if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
  if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
  return 0;
}

// recv returning 0 is the peer's orderly close, which is kClosed.
long TcpSocket::Receive(char* buffer, size_t size) const {
  for (;;) {
    const ssize_t n = ::recv(fd_, buffer, size, 0);
    if (n >= 0) return static_cast<long>(n);
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK ? kWouldBlock : kFailed;
  }
}

// MSG_NOSIGNAL turns a write to a reset peer into kFailed with EPIPE instead of SIGPIPE. A partial
// send returns the count that was sent.
long TcpSocket::Send(const char* data, size_t size) const {
  for (;;) {
    const ssize_t n = ::send(fd_, data, size, MSG_NOSIGNAL);
    if (n >= 0) return static_cast<long>(n);
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK ? kWouldBlock : kFailed;
  }
}

// Examples: "[::1]:502" gives "::1" and "502"; "[::1]" gives "::1" and the default; "host:80"
// gives "host" and "80"; "fe80::1" stays whole with the default port. A colon with nothing after
// it gives an empty port, and a "[" without a "]" leaves the whole text as the host.
void SplitHostPort(const std::string& text, const std::string& defaultPort, std::string& host, std::string& port) {
  host = text;
  port = defaultPort;
  if (!text.empty() && text[0] == '[') {
    const size_t close = text.find(']');
    if (close == std::string::npos) return;
    host = text.substr(1, close - 1);
    if (close + 1 < text.size() && text[close + 1] == ':') port = text.substr(close + 2);
    return;
  }
  // More than one colon is a bare IPv6 address without a port.
  const size_t colon = text.find(':');
  if (colon == std::string::npos || text.find(':', colon + 1) != std::string::npos) return;
  host = text.substr(0, colon);
  port = text.substr(colon + 1);
}

}  // namespace platform
