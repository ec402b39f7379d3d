#include "runtime/MxMessageDispatcher.h"

#include <exception>
#include <mutex>
#include <string>

#include "runtime/Exception.h"
#include "runtime/MxMessage.h"
#include "runtime/MxRuntime.h"

namespace {

// The deliveries in progress on this thread, innermost first. A handler that
// sends again (a node answering at once) re-enters Dispatch on the same
// thread; it must not take the shared lock a second time, and log-on or
// log-off from there must fail instead of waiting for itself for ever.
struct DeliveryFrame {
  const TMxMessageDispatcher* dispatcher;
  DeliveryFrame* outer;
};
thread_local DeliveryFrame* t_deliveries = nullptr;

bool InDelivery(const TMxMessageDispatcher* dispatcher) {
  for (const DeliveryFrame* f = t_deliveries; f != nullptr; f = f->outer)
    if (f->dispatcher == dispatcher) return true;
  return false;
}

class DeliveryScope {
 public:
  DeliveryScope(const TMxMessageDispatcher* dispatcher, std::shared_mutex& lock)
      : lock_(lock), frame_{dispatcher, t_deliveries}, locked_(!InDelivery(dispatcher)) {
    if (locked_) lock_.lock_shared();
    t_deliveries = &frame_;
  }
  ~DeliveryScope() {
    t_deliveries = frame_.outer;
    if (locked_) lock_.unlock_shared();
  }
  DeliveryScope(const DeliveryScope&) = delete;
  DeliveryScope& operator=(const DeliveryScope&) = delete;

 private:
  std::shared_mutex& lock_;
  DeliveryFrame frame_;
  bool locked_;
};

// Puts an undeliverable message back and raises the error.
[[noreturn]] void ReturnAndRaise(TMxMessage* message, const std::string& error) {
  MxPutMessage(message);
  throw Exception(error);
}

// Every send passes here: the error text is only built when it is raised.
void RequireHeld(const TMxMessage* message, const char* className, const char* operation) {
  if (message != nullptr && message->Location() == TMxMessageLocation::Owned) return;
  throw Exception(std::string(className) + "." + operation +
                  (message == nullptr ? ": no message" : ": Message is not held by the sender"));
}

}  // namespace

// ---- TMxMessageNode ----

TMxMessageNode::~TMxMessageNode() {
  if (dispatcher_ == nullptr) return;
  if (dispatcher_->DeliveringOnThisThread()) {
    // The dispatcher would keep a pointer to freed memory, and it cannot be
    // removed without waiting for this very thread: a programming error that
    // must not go on silently.
    mxruntime::ReportError(std::string(ClassName()) + ".Destroy: node freed inside a message delivery");
    std::terminate();
  }
  try {
    LogOff();
  } catch (const std::exception& e) {
    mxruntime::ReportError(e.what());
  }
}

void TMxMessageNode::LogOn(TMxMessageDispatcher& dispatcher, uint8_t domain) {
  if (dispatcher_ != nullptr) throw Exception(std::string(ClassName()) + ".LogOn: node is already logged on");
  // Only a registered node counts as logged on: a refused domain leaves the
  // node logged off and free to try again.
  dispatcher.Register(*this, domain);
  dispatcher_ = &dispatcher;
}

void TMxMessageNode::LogOff() {
  if (dispatcher_ == nullptr) throw Exception(std::string(ClassName()) + ".LogOff: node is not logged on");
  dispatcher_->Unregister(*this);
  dispatcher_ = nullptr;
}

void TMxMessageNode::Send(TMxMessage* message) {
  RequireHeld(message, ClassName(), "Send");
  if (dispatcher_ == nullptr) ReturnAndRaise(message, std::string(ClassName()) + ".Send: node is not logged on");
  if (domain_ == 0) message->SourceNode = nodeIndex_;
  message->SourceDomain = domain_;
  dispatcher_->Dispatch(message);
}

void TMxMessageNode::Deliver(TMxMessage* message) {
  message->DestDomain = 0;
  if (!OnMsgEvent) ReturnAndRaise(message, "TMxMessageNode: OnMsgEvent not assigned");
  OnMsgEvent(message);
}

// ---- TMxMessageDispatcher ----

TMxMessageDispatcher::~TMxMessageDispatcher() {
  if (mxruntime::MessageDispatcher() == this) mxruntime::SetMessageDispatcher(nullptr);
  std::unique_lock lock(lock_);
  const auto forget = [](TMxMessageNode* node) {
    if (node == nullptr) return;
    node->dispatcher_ = nullptr;
    node->nodeIndex_ = 0;
    node->domain_ = 0;
  };
  for (TMxMessageNode* node : nodes_) forget(node);
  for (size_t d = 1; d < domains_.size(); ++d) forget(domains_[d]);
}

bool TMxMessageDispatcher::DeliveringOnThisThread() const { return InDelivery(this); }

uint32_t TMxMessageDispatcher::NodeCount() const {
  std::shared_lock lock(lock_);
  return nodeCount_;
}

void TMxMessageDispatcher::Register(TMxMessageNode& node, uint8_t domain) {
  if (DeliveringOnThisThread())
    throw Exception("TMxMessageDispatcher.Register: not allowed inside a message delivery");
  std::unique_lock lock(lock_);
  if (domain != 0) {
    if (domains_[domain] != nullptr) throw Exception("RegisterDomain: domain ID conflict");
    domains_[domain] = &node;
    node.nodeIndex_ = 0;
    node.domain_ = domain;
    return;
  }
  size_t slot = nodes_.size();
  if (nodeCount_ < nodes_.size()) {
    for (slot = 0; nodes_[slot] != nullptr; ++slot) {
    }
  } else if (nodes_.size() >= kMaxNodes) {
    throw Exception("TMxMessageDispatcher.Register: no free node number");
  } else {
    nodes_.push_back(nullptr);
  }
  nodes_[slot] = &node;
  ++nodeCount_;
  node.nodeIndex_ = static_cast<uint16_t>(slot);
  node.domain_ = 0;
}

void TMxMessageDispatcher::Unregister(TMxMessageNode& node) {
  if (DeliveringOnThisThread())
    throw Exception("TMxMessageDispatcher.Unregister: not allowed inside a message delivery");
  std::unique_lock lock(lock_);
  if (node.domain_ != 0) {
    if (domains_[node.domain_] != &node) throw Exception("UnregisterDomain: domain not registered");
    domains_[node.domain_] = nullptr;
    node.domain_ = 0;
    return;
  }
  if (node.nodeIndex_ >= nodes_.size() || nodes_[node.nodeIndex_] != &node)
    throw Exception("MessageDispatcher: node log off failed");
  nodes_[node.nodeIndex_] = nullptr;
  node.nodeIndex_ = 0;
  --nodeCount_;
}

void TMxMessageDispatcher::Dispatch(TMxMessage* message) {
  RequireHeld(message, "TMxMessageDispatcher", "Dispatch");
  DeliveryScope scope(this, lock_);
  TMxMessageNode* receiver = nullptr;
  if (message->DestDomain != 0) {
    receiver = domains_[message->DestDomain];
    if (receiver == nullptr) ReturnAndRaise(message, "Message receiver domain doesn't exist");
  } else {
    if (message->DestNode < nodes_.size()) receiver = nodes_[message->DestNode];
    if (receiver == nullptr) ReturnAndRaise(message, "Message receiver node doesn't exist");
  }
  receiver->Deliver(message);
}

std::unique_ptr<TMxMessageDispatcher> MxCreateMessageDispatcher() {
  if (mxruntime::MessageDispatcher() != nullptr)
    throw Exception("MxCreateMessageDispatcher: dispatcher already exists");
  auto dispatcher = std::make_unique<TMxMessageDispatcher>();
  mxruntime::SetMessageDispatcher(dispatcher.get());
  return dispatcher;
}
