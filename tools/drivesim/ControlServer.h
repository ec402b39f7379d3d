#pragma once
// The control socket: a UNIX stream socket serving any number of clients at
// once. Each client sends one command per line and gets exactly one reply
// line per command, in order; a command whose effect takes time (writing
// bytes on the line, a hang-up) is answered later, and that client's next
// line waits until then. Non-blocking throughout; driven by the simulator's
// poll loop.
#include <poll.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace drivesim {

class ControlServer {
 public:
  using ClientId = uint64_t;

  ControlServer() = default;
  ~ControlServer();
  ControlServer(const ControlServer&) = delete;
  ControlServer& operator=(const ControlServer&) = delete;

  // Replaces a stale socket file; returns an error text on failure.
  std::string Open(const std::string& path);
  // Closes every connection and removes the socket file.
  void Close();

  // One command line of a client; answer it with Reply, now or later.
  std::function<void(ClientId, const std::string& line)> onLine;
  void Reply(ClientId client, const std::string& text);

  void CollectPollFds(std::vector<pollfd>& fds) const;
  void HandlePoll(const pollfd& fd);

 private:
  struct Client {
    int fd = -1;
    std::string input;
    std::string output;
    std::deque<std::string> lines;  // complete lines not yet handed out
    bool awaitingReply = false;
    bool dispatching = false;
    bool discarding = false;  // inside an over-long line
    bool endOfInput = false;  // the client sent all it will send
  };

  void Accept();
  void Receive(ClientId id);
  void Flush(ClientId id);
  void Dispatch(ClientId id);
  void Drop(ClientId id);
  void DropIfFinished(ClientId id);

  int listenFd_ = -1;
  std::string path_;
  std::map<ClientId, Client> clients_;
  ClientId lastId_ = 0;
};

}  // namespace drivesim
