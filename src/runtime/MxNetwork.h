#pragma once
// The network thread "MxNetwork": one poll() over a listening socket, the
// connected sockets of the remote links and a wake event. It reads whatever
// arrives and hands it to the link's handler, writes what the links have
// queued, completes connections, accepts through the listener's callback and
// closes links, each on this one thread, so a slow or hostile peer never
// blocks a task or another link.
//
// A link's handler is called on the network thread only, never after
// Detach has returned. Handlers must not block: they hand bytes on under a
// short lock and return.
#include <atomic>
#include <cstdint>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/EventFd.h"
#include "platform/Poll.h"
#include "platform/TcpSocket.h"
#include "runtime/OurThread.h"

class TMxNetwork;

class TMxNetLinkHandler {
 public:
  virtual ~TMxNetLinkHandler() = default;
  virtual void LinkConnected() {}
  virtual void LinkData(const char* data, size_t size) = 0;
  // The socket is closed; no data follows.
  virtual void LinkClosed(const std::string& reason) = 0;
  // False holds reading back until the handler has caught up (and woken
  // the network).
  virtual bool LinkWantsInput() { return true; }
};

class TMxNetLink {
 public:
  // Unsent bytes beyond this close the link: a peer that does not read
  // must not eat the process's memory.
  static constexpr size_t kMaxUnsent = 64u << 20;

  // Any thread. Sends at once what the socket takes and queues the rest for
  // the network thread; false when the link is closed or closing (also when
  // this send would pass kMaxUnsent, which closes it).
  bool Send(std::string_view bytes);
  // Any thread: the network thread closes the socket and tells the handler.
  void Close(const std::string& reason);
  bool Connecting() const { return state_.load() == kConnecting; }
  bool Closed() const { return state_.load() == kClosed; }

 private:
  friend class TMxNetwork;
  enum : int { kConnecting, kOpen, kClosed };
  TMxNetLink(TMxNetwork& network, platform::TcpSocket socket, bool connecting, TMxNetLinkHandler* handler)
      : network_(network), socket_(std::move(socket)), state_(connecting ? kConnecting : kOpen), handler_(handler) {}

  TMxNetwork& network_;
  platform::TcpSocket socket_;  // closed on the network thread only, under lock_
  std::atomic<int> state_;
  TMxNetLinkHandler* handler_;  // guarded by the network's handler lock
  std::mutex lock_;             // out_, outOffset_, closeReason_, the socket's closing
  std::string out_;
  size_t outOffset_ = 0;
  std::string closeReason_;  // set: the network thread closes the link
};

class TMxNetwork : private TOurThread {
 public:
  TMxNetwork();
  ~TMxNetwork() override;

  // Any thread: a connected or connecting socket becomes a link served by
  // this thread. The handler must stay alive until Detach.
  std::shared_ptr<TMxNetLink> AddLink(platform::TcpSocket socket, bool connecting, TMxNetLinkHandler& handler);
  // No call of the link's handler is running or follows once this returns
  // (unless called from inside that very call, which it then ends).
  void Detach(TMxNetLink& link);
  // The listening socket and what to do when it has a connection pending
  // (called on the network thread with the listener).
  void Listen(platform::TcpSocket listener, std::function<void(const platform::TcpSocket&)> onPending);
  // Called on the network thread after every turn, without the handler
  // lock: where a server frees what closed.
  void SetAfterTurn(std::function<void()> afterTurn);

  // Any thread: the network thread takes another turn.
  void Wake() override { wake_.Set(); }
  // Joins the thread, then closes every link (their handlers hear it) and
  // the listener. Idempotent.
  void Stop();

 protected:
  void Run() override;

 private:
  void Turn();
  void Serve(TMxNetLink& link, short ready);
  void Flush(TMxNetLink& link);
  void CloseLink(TMxNetLink& link, const std::string& reason);

  platform::EventFd wake_;
  std::mutex linksLock_;
  std::vector<std::shared_ptr<TMxNetLink>> links_;
  uint64_t linksChanged_ = 0;  // counts changes of links_, under linksLock_
  // The network thread's own, kept between turns: no allocation per turn.
  std::vector<std::shared_ptr<TMxNetLink>> turnLinks_;
  uint64_t turnLinksSeen_ = ~uint64_t{0};
  std::vector<platform::TPollEntry> entries_;
  std::vector<TMxNetLink*> polled_;
  std::recursive_mutex handlerLock_;
  platform::TcpSocket listener_;
  std::function<void(const platform::TcpSocket&)> onPending_;
  std::function<void()> afterTurn_;
  bool stopped_ = false;
};
