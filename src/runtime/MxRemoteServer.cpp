/*
 * Accepts remote clients on one listening socket and gives each its own TMxRemoteNode and domain.
 * Listen fills freeDomains_ and hooks AcceptPending and FreeFinished onto the network thread. A
 * node that finishes sets finishedPending_ and wakes that thread, whose next turn frees the node
 * and returns its domain. clients_ and freeDomains_ are shared across threads under lock_.
 */
#include "runtime/MxRemoteServer.h"

#include <algorithm>
#include <exception>
#include <system_error>

#include "platform/AsciiText.h"
#include "runtime/Exception.h"
#include "runtime/MxRemoteNode.h"
#include "runtime/MxRuntime.h"

TMxRemoteServer::TMxRemoteServer() = default;

TMxRemoteServer::~TMxRemoteServer() {
  // The network thread first: it accepts and frees, and must not meet the
  // nodes going here.
  network_.Stop();
  // Freed outside lock_, so ClientCount or ClientDomains on another thread wait only for the swap.
  std::map<uint8_t, std::unique_ptr<TMxRemoteNode>> clients;
  {
    std::lock_guard lock(lock_);
    clients.swap(clients_);
  }
  clients.clear();
}

void TMxRemoteServer::Listen(const std::string& portText, const std::string& firstDomainText,
                             const std::string& address) {
  if (listening_) throw Exception("TMxRemoteServer.Listen: server is already listening");
  uint32_t first = 0;
  if (!platform::AsciiDecimal(firstDomainText, first) || first < 1 || first > kLastDomain)
    throw Exception("TMxRemoteServer.Listen: invalid first domain '" + firstDomainText + "'");
  platform::TcpSocket listener;
  try {
    listener = platform::TcpSocket::Listen(address, portText);
  } catch (const std::system_error& e) {
    throw Exception(std::string("TMxRemoteServer.Listen: ") + e.what());
  }
  // Read back from the socket, so a port text of 0 reports the port actually bound.
  port_ = listener.LocalPort();
  firstDomain_ = static_cast<uint16_t>(first);
  {
    std::lock_guard lock(lock_);
    // Handed out lowest first, while freed domains go to the back. With a first domain of 10,
    // clients get 10, 11, 12, and a freed 10 comes after the domains still listed.
    for (uint32_t d = first; d <= kLastDomain; ++d) freeDomains_.push_back(static_cast<uint8_t>(d));
  }
  listening_ = true;
  network_.SetAfterTurn([this] { FreeFinished(); });
  network_.Listen(std::move(listener), [this](const platform::TcpSocket& socket) { AcceptPending(socket); });
  mxruntime::ReportInfo("Remote server: listening on " + address + ":" + std::to_string(port_));
}

size_t TMxRemoteServer::ClientCount() const {
  std::lock_guard lock(lock_);
  return clients_.size();
}

std::vector<uint8_t> TMxRemoteServer::ClientDomains() const {
  std::lock_guard lock(lock_);
  std::vector<uint8_t> domains;
  for (const auto& [domain, node] : clients_) domains.push_back(domain);
  return domains;
}

bool TMxRemoteServer::Allowed(const std::string& peer) const {
  return allowed_.empty() || std::find(allowed_.begin(), allowed_.end(), peer) != allowed_.end();
}

void TMxRemoteServer::AcceptPending(const platform::TcpSocket& listener) {
  for (;;) {
    std::string peer;
    platform::TcpSocket socket = listener.Accept(peer);
    // Accepts until no connection is pending; an invalid socket ends this call.
    if (!socket.Valid()) return;
    if (!Allowed(peer)) {
      mxruntime::ReportInfo("Remote server: refused " + peer + ": not an allowed client");
      continue;  // the socket closes here
    }
    uint8_t domain = 0;
    {
      std::lock_guard lock(lock_);
      if (!freeDomains_.empty()) {
        domain = freeDomains_.front();
        freeDomains_.pop_front();
      }
    }
    // 0 means no domain was free, since every domain in the list is at least 1.
    if (domain == 0) {
      mxruntime::ReportInfo("Remote server: refused " + peer + ": every domain up to " +
                            std::to_string(kLastDomain) + " is taken");
      continue;
    }
    try {
      auto node = std::make_unique<TMxRemoteNode>(network_, std::move(socket), domain, peer);
      // Runs on the node's receive task, so it only flags and wakes; the freeing happens on the
      // network thread.
      node->OnFinished = [this](TMxRemoteNode&) {
        finishedPending_.store(true);
        network_.Wake();
      };
      std::lock_guard lock(lock_);
      clients_[domain] = std::move(node);
    } catch (const std::exception& e) {
      std::lock_guard lock(lock_);
      // A node that could not be built gives its domain back at once.
      freeDomains_.push_back(domain);
      mxruntime::ReportError("Remote server: refused " + peer + ": " + e.what());
      continue;
    }
    mxruntime::ReportInfo("Remote server: accepted " + peer + " as domain " + std::to_string(domain));
  }
}

void TMxRemoteServer::FreeFinished() {
  // Most turns carry data, not a goodbye: no walk over the table for them.
  if (!finishedPending_.exchange(false)) return;
  std::vector<std::pair<uint8_t, std::unique_ptr<TMxRemoteNode>>> finished;
  {
    std::lock_guard lock(lock_);
    for (auto it = clients_.begin(); it != clients_.end();) {
      if (it->second->Finished()) {
        finished.emplace_back(it->first, std::move(it->second));
        it = clients_.erase(it);
      } else {
        ++it;
      }
    }
  }
  // A domain returns to the free list only after its node is gone, with its queue logged off, and
  // OnDomainClosed has run. A new client therefore never gets a domain that is still in use.
  for (auto& [domain, node] : finished) {
    node.reset();
    if (OnDomainClosed) {
      try {
        OnDomainClosed(domain);
      } catch (const std::exception& e) {
        mxruntime::ReportError("Remote server: closing domain " + std::to_string(domain) + ": " + e.what());
      }
    }
    std::lock_guard lock(lock_);
    freeDomains_.push_back(domain);
  }
}
