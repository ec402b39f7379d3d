#pragma once
// The listening end of the remote message links: every accepted connection
// gets a TMxRemoteNode with a domain of its own, from FirstDomain up to 255,
// so a reply of this process reaches the one client that asked. A closed
// connection gives its domain back once its node has delivered what came;
// freed domains are handed out again least recently freed first (a late
// reply for the old client then most likely finds no one). With every
// domain taken, further connections are refused, as are peers that are not
// on the allowed list. Every accepted and refused peer is a line in the
// debug log.
//
// Accepting, and freeing closed nodes, run on the network thread.
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "runtime/MxNetwork.h"

class TMxRemoteNode;

class TMxRemoteServer {
 public:
  static constexpr unsigned kLastDomain = 255;

  TMxRemoteServer();
  // Closes and frees every client node, then the listening socket.
  ~TMxRemoteServer();
  TMxRemoteServer(const TMxRemoteServer&) = delete;
  TMxRemoteServer& operator=(const TMxRemoteServer&) = delete;

  // Peers that may connect, by address text ("127.0.0.1", "::1"); an empty
  // list lets everyone in. Set before Listen.
  void SetAllowedPeers(std::vector<std::string> peers) { allowed_ = std::move(peers); }
  // After a client's link is gone and its node freed, on the network
  // thread: what was opened for that domain can go (set before Listen).
  std::function<void(uint8_t domain)> OnDomainClosed;

  // FirstDomain := the number in FirstDomainText (1 to 255); listens on
  // address:PortText. Raises "TMxRemoteServer.Listen: ..." for bad numbers,
  // a second call or a socket that cannot listen.
  void Listen(const std::string& portText, const std::string& firstDomainText, const std::string& address = "0.0.0.0");

  uint16_t Port() const { return port_; }
  uint16_t FirstDomain() const { return firstDomain_; }
  size_t ClientCount() const;
  // The domains of the connected clients, ascending.
  std::vector<uint8_t> ClientDomains() const;

 private:
  void AcceptPending(const platform::TcpSocket& listener);
  bool Allowed(const std::string& peer) const;
  void FreeFinished();

  TMxNetwork network_;
  std::vector<std::string> allowed_;
  uint16_t port_ = 0;
  uint16_t firstDomain_ = 0;
  mutable std::mutex lock_;  // the table and the free list
  std::map<uint8_t, std::unique_ptr<TMxRemoteNode>> clients_;
  std::deque<uint8_t> freeDomains_;
  bool listening_ = false;
  std::atomic<bool> finishedPending_{false};  // a node finished since the last FreeFinished
};
