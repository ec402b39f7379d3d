#pragma once
// One end of a message link between two processes. The node's queue takes
// a whole domain of the dispatcher: every message addressed to that domain
// lands there, and the send task frames it and sends it over TCP. What
// arrives, the receive task decodes and sends on through the same queue, so
// the dispatcher marks it with the domain and a reply finds its way back.
// Both tasks run on the node's own scheduler thread "TMxRemoteNode"; the
// socket is served by the network thread (TMxNetwork).
//
// A client's node (Connect) has a network thread of its own and keeps track
// of the requests it sent that still wait for their reply. When the link is
// lost, each of them, and each request that comes while it is down, is
// answered at once through the lost-link answer, so no actor and no logout
// waits for ever. A server's nodes (TMxRemoteServer) share the server's
// network thread.
//
// Hostile input costs the link only: a malformed frame closes it (logged
// with the peer's address), and a message that cannot be delivered costs
// that message, not the receive task.
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "runtime/MxNetwork.h"
#include "runtime/MxQueue.h"
#include "runtime/MxRemoteBuffer.h"
#include "runtime/MxRemoteMessageConverter.h"
#include "runtime/MxScheduler.h"
#include "runtime/MxTask.h"

class TMxMessage;

// A request that went over the link, as the lost-link answer sees it.
struct TMxRemoteRequest {
  uint16_t SourceNode = 0;
  uint16_t DestNode = 0;
  uint8_t Tag = 0;
  std::string Body;
};

class TMxRemoteNode : private TMxNetLinkHandler {
 public:
  // The reply body the link would have brought for the request; false for
  // none (the request is dropped).
  using TLostLinkAnswer = std::function<bool(const TMxRemoteRequest& request, std::string& replyBody)>;
  // Received bytes beyond this hold reading back until the receive task has
  // caught up: more than the largest frame, so one always fits.
  static constexpr size_t kMaxUndecoded = 2 * TMxRemoteMessageConverter::kMaxBody + 64;

  // A client's node, with its own network thread; Connect starts it.
  TMxRemoteNode();
  // A server's node for an accepted connection, on the server's network.
  TMxRemoteNode(TMxNetwork& network, platform::TcpSocket socket, uint8_t domain, std::string peerAddress);
  ~TMxRemoteNode() override;
  TMxRemoteNode(const TMxRemoteNode&) = delete;
  TMxRemoteNode& operator=(const TMxRemoteNode&) = delete;

  // Domain := the number in DomainText (1 to 255); the queue logs on with
  // it, both tasks start and the socket connects to Host at PortText.
  // Raises "TMxRemoteNode.Connect: ..." for a bad domain or port, a taken
  // domain, a second call or a host that cannot be resolved.
  void Connect(const std::string& domainText, const std::string& portText, const std::string& host);
  // Set before Connect.
  void SetLostLinkAnswer(TLostLinkAnswer answer) { lostLinkAnswer_ = std::move(answer); }

  uint32_t Domain() const { return domain_; }
  const std::string& PeerAddress() const { return peerAddress_; }
  bool Connected() const;
  // The link is gone and the receive task has taken what it brought.
  bool Finished() const { return finished_.load(); }
  // Requests sent over the link that wait for their reply.
  size_t PendingRequests() const;
  TMxScheduler& Scheduler() { return scheduler_; }
  // Closes the link as if the peer had gone (tests, shutdown).
  void CloseLink(const std::string& reason);

  // Called on the receive task's thread once the link is gone and every
  // waiting request has been answered.
  std::function<void(TMxRemoteNode&)> OnFinished;

 private:
  void Start(platform::TcpSocket socket, bool connecting);
  void SendStep(TMxTask& task);
  void ReceiveStep(TMxTask& task);
  void Inject(TMxMessage* message);
  void AnswerLost(const TMxRemoteRequest& request);
  void AnswerAllPending();

  void LinkConnected() override;
  void LinkData(const char* data, size_t size) override;
  void LinkClosed(const std::string& reason) override;
  bool LinkWantsInput() override { return buffer_.Pending() < kMaxUndecoded; }

  std::unique_ptr<TMxNetwork> ownNetwork_;  // a client's node only
  TMxNetwork& network_;
  TMxScheduler scheduler_{"TMxRemoteNode"};
  TMxRemoteMessageConverter converter_;
  TMxRemoteBuffer buffer_;
  TMxQueue queue_;
  uint8_t domain_ = 0;
  std::string peerAddress_;
  TLostLinkAnswer lostLinkAnswer_;
  std::shared_ptr<TMxNetLink> link_;

  mutable std::mutex pendingLock_;
  bool linkDown_ = false;  // guarded by pendingLock_
  std::deque<TMxRemoteRequest> pending_;
  std::atomic<bool> finished_{false};
  std::atomic<bool> malformed_{false};  // what follows a malformed frame is dropped

  TMxTaskPtr sendTask_;
  TMxTaskPtr receiveTask_;
};
