#pragma once
// Message addressing. A node is an address that messages can be delivered
// to; the dispatcher maps addresses to nodes. Local nodes (domain 0) get node
// numbers from 0 upward, the lowest free one first; a domain node takes a
// whole domain (1..255) and receives everything addressed to it: that is how
// a remote link forwards messages to another process. In practice every node
// belongs to a TMxQueue.
//
// Delivery is synchronous on the sender's thread: Dispatch finds the node and
// calls its OnMsgEvent (a queue's PutMessage), and the receiving task picks
// the message up later from its queue. The tables are read under a shared
// lock for the whole delivery and changed under the exclusive lock, so a node
// cannot be logged off (and freed) while a message is being handed to it.
//
// The dispatcher is process-wide: start-up creates it after the pools
// (MxCreateMessageDispatcher) and owns it. Nodes are owned by their queues.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <shared_mutex>
#include <vector>

class TMxMessage;
class TMxMessageDispatcher;

class TMxMessageNode {
 public:
  TMxMessageNode() = default;
  // Logs off when needed.
  virtual ~TMxMessageNode();
  TMxMessageNode(const TMxMessageNode&) = delete;
  TMxMessageNode& operator=(const TMxMessageNode&) = delete;

  // The class name that the node's error texts start with.
  virtual const char* ClassName() const { return "TMxMessageNode"; }

  // Domain 0: an ordinary local node with a new node number; 1..255: the
  // node takes that whole domain.
  void LogOn(TMxMessageDispatcher& dispatcher, uint8_t domain);
  void LogOff();

  // Stamps the message with this node's address (a local node its node
  // number; every node its domain) and dispatches it. The message is gone
  // afterwards in every case: delivered, or returned to its pool when it
  // could not be delivered (the error is raised after that).
  void Send(TMxMessage* message);
  // Called by the dispatcher: domain 0 from here on, then OnMsgEvent.
  virtual void Deliver(TMxMessage* message);

  uint16_t NodeIndex() const { return nodeIndex_; }
  uint8_t Domain() const { return domain_; }
  TMxMessageDispatcher* Dispatcher() const { return dispatcher_; }

  // Called on the sender's thread for every delivered message; set before
  // logging on.
  std::function<void(TMxMessage*)> OnMsgEvent;

 private:
  friend class TMxMessageDispatcher;
  uint16_t nodeIndex_ = 0;
  uint8_t domain_ = 0;
  TMxMessageDispatcher* dispatcher_ = nullptr;
};

class TMxMessageDispatcher {
 public:
  static constexpr size_t kMaxNodes = 65536;  // node numbers are 16-bit

  TMxMessageDispatcher() = default;
  // Logs off the nodes still logged on, so that they do not keep a dangling
  // dispatcher.
  ~TMxMessageDispatcher();
  TMxMessageDispatcher(const TMxMessageDispatcher&) = delete;
  TMxMessageDispatcher& operator=(const TMxMessageDispatcher&) = delete;

  // Hands the message to the node of its destination. A message without a
  // receiver goes back to its pool before the error is raised.
  void Dispatch(TMxMessage* message);

  uint32_t NodeCount() const;

 private:
  friend class TMxMessageNode;
  void Register(TMxMessageNode& node, uint8_t domain);
  void Unregister(TMxMessageNode& node);
  // True while this thread is inside a delivery of this dispatcher, where
  // the shared lock is held and the exclusive one can never be taken.
  bool DeliveringOnThisThread() const;

  mutable std::shared_mutex lock_;
  std::vector<TMxMessageNode*> nodes_;  // by node number; a free slot holds none
  uint32_t nodeCount_ = 0;
  std::array<TMxMessageNode*, 256> domains_{};  // by domain; entry 0 is never used
};

// Creates the process's dispatcher and installs it (mxruntime::MessageDispatcher).
std::unique_ptr<TMxMessageDispatcher> MxCreateMessageDispatcher();
