#include "runtime/MxQueue.h"

#include <exception>
#include <string>

#include "runtime/Exception.h"
#include "runtime/MxMessage.h"
#include "runtime/MxRuntime.h"

TMxQueue::~TMxQueue() {
  // First no new deliveries, then no waiters, then nothing left behind.
  try {
    if (node_) LogOff();
  } catch (const std::exception& e) {
    mxruntime::ReportError(e.what());
  }
  ReleaseAll();
  while (TMxMessage* message = GetMessage()) {
    try {
      MxPutMessage(message);
    } catch (const std::exception& e) {
      mxruntime::ReportError(e.what());
    }
  }
}

TMxMessageNode* TMxQueue::LogOn(uint8_t domain) {
  TMxMessageDispatcher* dispatcher = mxruntime::MessageDispatcher();
  if (dispatcher == nullptr) throw Exception("TMxQueue.LogOn: message dispatcher not created");
  return LogOn(*dispatcher, domain);
}

TMxMessageNode* TMxQueue::LogOn(TMxMessageDispatcher& dispatcher, uint8_t domain) {
  if (node_) throw Exception("TMxQueue.LogOn: Queue is already logged on");
  auto node = std::make_unique<TMxMessageNode>();
  node->OnMsgEvent = [this](TMxMessage* message) { PutMessage(message); };
  node->LogOn(dispatcher, domain);
  node_ = std::move(node);
  return node_.get();
}

void TMxQueue::LogOff() {
  if (!node_) throw Exception("TMxQueue.LogOff: Queue is not logged on");
  // Raises here rather than in the node's destructor. A node whose
  // dispatcher went first was logged off by it.
  if (node_->Dispatcher() != nullptr) node_->LogOff();
  node_.reset();
}

void TMxQueue::PutMessage(TMxMessage* message) {
  if (message == nullptr) throw Exception("PutMessage Error");
  std::lock_guard list(listLock_);
  if (!message->Move(TMxMessageLocation::Owned, TMxMessageLocation::Queued)) throw Exception("PutMessage Error");
  message->next_ = nullptr;
  if (last_ == nullptr)
    first_ = message;
  else
    last_->next_ = message;
  last_ = message;
  ++count_;
  if (!mayHaveWaiters_) return;
  // One message, one waiter: the others keep waiting for messages of their own.
  std::lock_guard control(lock_);
  if (TMxTask* waiter = WaitHead())
    Dequeue(*waiter, wrGranted);
  else
    mayHaveWaiters_ = false;
}

TMxMessage* TMxQueue::GetMessage() {
  std::lock_guard list(listLock_);
  TMxMessage* message = first_;
  if (message == nullptr) return nullptr;
  first_ = message->next_;
  if (first_ == nullptr) last_ = nullptr;
  message->next_ = nullptr;
  --count_;
  message->Move(TMxMessageLocation::Queued, TMxMessageLocation::Owned);
  return message;
}

void TMxQueue::SendMessage(TMxMessage* message) {
  if (!node_) {
    // Like any failed send, the message does not stay with a caller that
    // has just given it away.
    if (message != nullptr && message->Location() == TMxMessageLocation::Owned) MxPutMessage(message);
    throw Exception("TMxQueue.SendMessage: Queue is not logged on");
  }
  node_->Send(message);
}

void TMxQueue::Wait(TMxTask& task, int32_t timeout) {
  // Under the list lock, so that no message can slip in between the test
  // and the enqueue.
  std::lock_guard list(listLock_);
  if (count_ > 0)
    Grant(task, wrGranted);
  else if (timeout == kMxPoll)
    Grant(task, wrNotAvailable);
  else {
    mayHaveWaiters_ = true;
    Enqueue(task, timeout);
  }
}

uint32_t TMxQueue::Count() const {
  std::lock_guard list(listLock_);
  return count_;
}
