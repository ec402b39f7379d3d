/*
 * Hands out and takes back pooled messages. Get pops the lock-guarded free list or makes a new
 * message, Put empties the body and pushes the message back, and the Mx* functions go through the
 * pool installed in mxruntime. Each message's atomic location is switched outside the pool lock as
 * it leaves or enters the free list, so a second Put, or a Put of a queued message, is refused
 * without touching the list.
 */
#include "runtime/MxMessage.h"

#include "runtime/Exception.h"
#include "runtime/MxRuntime.h"

TMxMessagePool::~TMxMessagePool() {
  // Uninstalling first makes MxGetMessage raise "not created" instead of reaching a pool that is
  // being destroyed.
  if (mxruntime::MessagePool() == this) mxruntime::SetMessagePool(nullptr);
  // made_ lists every message ever made, so this deletes messages that are free, held or still
  // queued alike.
  for (TMxMessage* message : made_) delete message;
}

TMxMessage* TMxMessagePool::Get() {
  TMxMessage* message;
  {
    std::lock_guard lock(lock_);
    // freeCount_ changes only together with head_ under lock_, so FreeCount always equals the
    // length of the free list.
    message = head_;
    if (message != nullptr) {
      head_ = message->next_;
      --freeCount_;
    }
  }
  if (message == nullptr) {
    // The pool grows outside its lock; a new message starts out held.
    message = new TMxMessage(*this, segments_);
    std::lock_guard lock(lock_);
    made_.push_back(message);
    return message;
  }
  // A listed message whose location is not Free was changed while it sat in the list, and handing
  // it out would give it two owners.
  if (!message->Move(TMxMessageLocation::Free, TMxMessageLocation::Owned))
    throw Exception("TMxMessagePool.GetMessage: free list holds a message in use");
  message->next_ = nullptr;
  // A recycled message must not carry the last user's address into a send
  // that forgets to set one.
  message->SourceNode = 0;
  message->SourceDomain = 0;
  message->DestNode = 0;
  message->DestDomain = 0;
  message->Tag = 0;
  return message;
}

void TMxMessagePool::Put(TMxMessage*& message) {
  if (message == nullptr) throw Exception("TMxMessagePool.PutMessage: no message");
  if (&message->pool_ != this) throw Exception("TMxMessagePool.PutMessage: Message belongs to another pool");
  // The compare-exchange lets only one of two concurrent Puts of the same message win; the loser
  // finds Free and gets "already in the pool".
  if (!message->Move(TMxMessageLocation::Owned, TMxMessageLocation::Free)) {
    if (message->Location() == TMxMessageLocation::Queued)
      throw Exception("TMxMessagePool.PutMessage: Message is in use");
    throw Exception("TMxMessagePool.PutMessage: Message is already in the pool");
  }
  // Runs before the push, so a message on the free list never keeps buffer segments.
  message->body_.Clear();
  {
    std::lock_guard lock(lock_);
    message->next_ = head_;
    head_ = message;
    ++freeCount_;
  }
  message = nullptr;
}

uint32_t TMxMessagePool::Created() const {
  std::lock_guard lock(lock_);
  return static_cast<uint32_t>(made_.size());
}

uint32_t TMxMessagePool::FreeCount() const {
  std::lock_guard lock(lock_);
  return freeCount_;
}

std::unique_ptr<TMxMessagePool> MxCreateMessagePool() {
  if (mxruntime::MessagePool() != nullptr) throw Exception("MxCreateMessagePool: pool already exists");
  TMxBufferSegmentPool* segments = mxruntime::BufferSegmentPool();
  if (segments == nullptr) throw Exception("MxCreateMessagePool: buffer segment pool not created");
  auto pool = std::make_unique<TMxMessagePool>(*segments);
  mxruntime::SetMessagePool(pool.get());
  return pool;
}

TMxMessage* MxGetMessage() {
  TMxMessagePool* pool = mxruntime::MessagePool();
  if (pool == nullptr) throw Exception("MxGetMessage: message pool not created");
  return pool->Get();
}

void MxPutMessage(TMxMessage*& message) {
  // Checked here because Pool() needs the message before Put can check it.
  if (message == nullptr) throw Exception("TMxMessagePool.PutMessage: no message");
  message->Pool().Put(message);
}

void MxReleaseMessage(TMxMessage*& message) {
  if (message != nullptr) MxPutMessage(message);
}
