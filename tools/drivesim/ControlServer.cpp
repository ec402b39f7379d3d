/*
 * Serves line-based commands to any number of clients over a non-blocking UNIX stream socket. The
 * owner's poll loop gathers descriptors from CollectPollFds and passes each result back to
 * HandlePoll. HandlePoll accepts new connections, flushes pending output and reads input. Receive
 * splits the bytes into a per-client queue of lines. Dispatch hands those lines to onLine one at a
 * time and holds the next one until Reply answers the current one. Reply queues the answer, sends
 * what the socket accepts and resumes dispatch; a client is dropped on a hard socket error or once
 * it has stopped sending and nothing is left queued, pending or unsent.
 */
#include "ControlServer.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace drivesim {

namespace {

// A line longer than this many bytes is skipped up to its newline and answered with an error
// instead of being passed on.
constexpr size_t kMaxLine = 64 * 1024;
// A client that reads none of its replies is cut off rather than hoarded.
constexpr size_t kMaxPendingOutput = 16 * 1024 * 1024;
// Queued in place of a skipped over-long line; Dispatch compares each line against it and replies
// with the too-long error without calling onLine.
constexpr const char* kTooLong = "\x01too-long";

}  // namespace

// Close also removes the socket file, but only if Open succeeded.
ControlServer::~ControlServer() { Close(); }

std::string ControlServer::Open(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // sun_path must hold the path and its terminating zero, hence the >= test; the memcpy below
  // copies size() + 1 bytes so that zero comes along.
  if (path.empty() || path.size() >= sizeof address.sun_path) return "control socket path is empty or too long";
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::string("control socket: ") + std::strerror(errno);
  ::unlink(path.c_str());
  // The error text is built before close, because close may overwrite errno; 16 is the listen
  // backlog of not-yet-accepted connections.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0) {
    const std::string error = "control socket " + path + ": " + std::strerror(errno);
    ::close(fd);
    return error;
  }
  // The path is stored only after bind succeeded, so Close never unlinks a file that Open did not
  // create.
  listenFd_ = fd;
  path_ = path;
  return {};
}

void ControlServer::Close() {
  // Sockets are closed directly rather than through Drop because the whole map is cleared next.
  for (auto& [id, client] : clients_) ::close(client.fd);
  clients_.clear();
  if (listenFd_ >= 0) {
    ::close(listenFd_);
    ::unlink(path_.c_str());
    // Setting -1 makes a second Close, such as the destructor's after an explicit call, leave the
    // listener alone.
    listenFd_ = -1;
  }
}

void ControlServer::CollectPollFds(std::vector<pollfd>& fds) const {
  if (listenFd_ >= 0) fds.push_back({listenFd_, POLLIN, 0});
  for (const auto& [id, client] : clients_) {
    // POLLIN is left out once the client has hung up its sending side, and POLLOUT while nothing
    // waits to be sent; otherwise an EOF or an idle writable socket would wake poll again and
    // again.
    const short events =
        static_cast<short>((client.endOfInput ? 0 : POLLIN) | (client.output.empty() ? 0 : POLLOUT));
    fds.push_back({client.fd, events, 0});
  }
}

void ControlServer::HandlePoll(const pollfd& fd) {
  if (fd.revents == 0) return;
  if (fd.fd == listenFd_) {
    Accept();
    return;
  }
  // A linear search by descriptor; a descriptor this server does not own matches nothing and is
  // ignored.
  for (auto& [id, client] : clients_) {
    if (client.fd != fd.fd) continue;
    // The id is copied because Flush may erase the client, which would leave the structured
    // binding dangling.
    const ClientId clientId = id;
    if (client.endOfInput && (fd.revents & (POLLHUP | POLLERR))) {
      // Gone in both directions: no reply can reach it any more.
      Drop(clientId);
      return;
    }
    if (fd.revents & POLLOUT) Flush(clientId);
    // Flush may have dropped the client, so it is looked up again; POLLHUP and POLLERR also lead
    // to Receive, where read returns 0 or fails and the client is marked or dropped.
    if (clients_.count(clientId) && (fd.revents & (POLLIN | POLLHUP | POLLERR))) Receive(clientId);
    return;
  }
}

void ControlServer::Accept() {
  for (;;) {
    // The listener is non-blocking, so this loops until accept fails, normally once no connection
    // is left waiting; any failure just ends the loop.
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    Client client;
    client.fd = fd;
    // Ids count up from 1 and are never reused, so a late Reply to a dropped client finds nothing.
    clients_.emplace(++lastId_, std::move(client));
  }
}

void ControlServer::Receive(ClientId id) {
  char buffer[4096];
  for (;;) {
    auto it = clients_.find(id);
    if (it == clients_.end()) return;
    Client& c = it->second;
    const ssize_t n = ::read(c.fd, buffer, sizeof buffer);
    // A zero-byte read means the peer shut down its sending side.
    if (n == 0) {
      // The lines already sent are still answered.
      c.endOfInput = true;
      break;
    }
    // A hard read error drops the client together with its queued lines and output.
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
      Drop(id);
      return;
    }
    if (n < 0) {
      // EINTR retries the read; EAGAIN means the socket is drained, so splitting stops and
      // dispatch begins.
      if (errno == EINTR) continue;
      break;
    }
    for (ssize_t i = 0; i < n; ++i) {
      const char ch = buffer[i];
      if (ch == '\n') {
        if (c.discarding) {
          c.lines.push_back(kTooLong);
        } else {
          // A trailing carriage return is stripped, so CRLF clients produce the same lines.
          if (!c.input.empty() && c.input.back() == '\r') c.input.pop_back();
          c.lines.push_back(std::move(c.input));
        }
        c.input.clear();
        c.discarding = false;
      } else if (!c.discarding) {
        c.input += ch;
        // Once the partial line passes kMaxLine it is cleared and the rest up to the newline is
        // ignored; a 70000-byte line thus yields one marker, and the line after it is read
        // normally.
        if (c.input.size() > kMaxLine) {
          c.input.clear();
          c.discarding = true;
        }
      }
    }
  }
  // Dispatch runs only after every readable byte is split, so several lines from one burst are
  // queued before the first is handed out.
  Dispatch(id);
}

void ControlServer::Dispatch(ClientId id) {
  auto it = clients_.find(id);
  // A reply given synchronously from onLine comes back here; the outer call
  // carries on with the next line.
  if (it == clients_.end() || it->second.dispatching) return;
  // This flag makes the nested Dispatch that a synchronous Reply triggers return at once.
  it->second.dispatching = true;
  for (;;) {
    it = clients_.find(id);
    if (it == clients_.end()) return;
    Client& c = it->second;
    // The loop stops while an answer is outstanding; Reply restarts it later.
    if (c.awaitingReply || c.lines.empty()) break;
    std::string line = std::move(c.lines.front());
    c.lines.pop_front();
    // Set before onLine runs, so a synchronous Reply inside it clears the flag and the loop goes
    // on to the next line.
    c.awaitingReply = true;
    if (line == kTooLong) {
      Reply(id, "ERR line too long");
    } else if (onLine) {
      onLine(id, line);
    }
  }
  it->second.dispatching = false;
  // Checked here because the flag set during the loop kept nested calls from dropping the client.
  DropIfFinished(id);
}

void ControlServer::DropIfFinished(ClientId id) {
  auto it = clients_.find(id);
  if (it == clients_.end()) return;
  const Client& c = it->second;
  // For example, a client that sends three lines and then closes stays until all three replies
  // have been queued and fully sent.
  if (c.endOfInput && !c.dispatching && !c.awaitingReply && c.lines.empty() && c.output.empty()) Drop(id);
}

void ControlServer::Reply(ClientId id, const std::string& text) {
  auto it = clients_.find(id);
  if (it == clients_.end()) return;
  // A Reply for an unknown or dropped id is ignored by the early return above.
  it->second.awaitingReply = false;
  it->second.output += text;
  it->second.output += '\n';
  // Flush runs before Dispatch so the answer reaches the socket at once; if Flush drops the
  // client, Dispatch finds nothing.
  Flush(id);
  Dispatch(id);
}

void ControlServer::Flush(ClientId id) {
  auto it = clients_.find(id);
  if (it == clients_.end()) return;
  Client& c = it->second;
  while (!c.output.empty()) {
    // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error instead of a SIGPIPE that
    // would end the process.
    const ssize_t n = ::send(c.fd, c.output.data(), c.output.size(), MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) break;
      Drop(id);
      return;
    }
    // A partial send removes only the bytes the socket took.
    c.output.erase(0, static_cast<size_t>(n));
  }
  // After the socket has taken all it will, more than 16 MiB still unsent drops the client.
  if (c.output.size() > kMaxPendingOutput) {
    Drop(id);
    return;
  }
  DropIfFinished(id);
}

void ControlServer::Drop(ClientId id) {
  auto it = clients_.find(id);
  if (it == clients_.end()) return;
  ::close(it->second.fd);
  // Erasing invalidates references to the client, which is why callers look the id up again after
  // any call that may reach Drop.
  clients_.erase(it);
}

}  // namespace drivesim
