#pragma once
// Pooled addressed messages. A message carries a source and a destination
// address (node 16-bit, domain 8-bit; domain 0 is this process), a tag the
// application uses for the request kind or id, and a body in pooled buffer
// segments. Messages are taken from their pool, filled, sent to a node, taken
// out of the receiver's queue and either put back or reused as the reply.
//
// Exactly one party holds a message at a time, and the message knows where it
// is (free in its pool, held by someone, or queued), so a message put back
// twice or put back while it still sits in a queue is refused instead of
// ending up with two owners.
//
// The message pool is process-wide: start-up creates it after the segment
// pool (MxCreateMessagePool) and owns it. It owns every message it ever made
// and frees them when it goes, so it must outlive every queue and holder, and
// the segment pool must outlive it.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/MxBuffer.h"

class TMxMessagePool;

enum class TMxMessageLocation : uint8_t {
  Free,    // in its pool's free list
  Owned,   // held by one party (writer, sender, receiving task)
  Queued,  // in a queue's message list
};

class TMxMessage {
 public:
  TMxMessage(const TMxMessage&) = delete;
  TMxMessage& operator=(const TMxMessage&) = delete;

  uint16_t SourceNode = 0;   // node number of the sender
  uint8_t SourceDomain = 0;  // domain of the sender (0 = this process)
  uint16_t DestNode = 0;     // node number of the receiver
  uint8_t DestDomain = 0;    // domain of the receiver (0 = this process)
  uint8_t Tag = 0;           // free for the application; copied into replies

  void SetAddress(uint16_t destNode, uint8_t destDomain, uint8_t tag) {
    DestNode = destNode;
    DestDomain = destDomain;
    Tag = tag;
  }
  // Addressed back to the sender of the request, with the request's tag.
  void SetReplyAddress(const TMxMessage& request) {
    DestNode = request.SourceNode;
    DestDomain = request.SourceDomain;
    Tag = request.Tag;
  }

  void Clear() { body_.Clear(); }
  void Append(uint8_t byte) { body_.Append(byte); }
  void Append(std::string_view bytes) { body_.Append(bytes); }
  uint32_t Length() const { return body_.Length(); }
  void SetString(std::string_view text) {
    body_.Clear();
    body_.Append(text);
  }
  std::string GetString() const {
    std::string text;
    body_.CopyTo(text);
    return text;
  }

  TMxBuffer& Body() { return body_; }
  const TMxBuffer& Body() const { return body_; }
  TMxMessagePool& Pool() const { return pool_; }
  TMxMessageLocation Location() const { return location_.load(std::memory_order_acquire); }

 private:
  friend class TMxMessagePool;
  friend class TMxQueue;

  TMxMessage(TMxMessagePool& pool, TMxBufferSegmentPool& segments) : pool_(pool), body_(segments) {}
  ~TMxMessage() = default;
  // Moves the message from one place to another; false when it was not
  // where the caller expected it.
  bool Move(TMxMessageLocation from, TMxMessageLocation to) {
    return location_.compare_exchange_strong(from, to, std::memory_order_acq_rel);
  }

  TMxMessage* next_ = nullptr;  // link in a queue or in the pool's free list
  std::atomic<TMxMessageLocation> location_{TMxMessageLocation::Owned};
  TMxMessagePool& pool_;
  TMxBuffer body_;
};

class TMxMessagePool {
 public:
  explicit TMxMessagePool(TMxBufferSegmentPool& segments) : segments_(segments) {}
  ~TMxMessagePool();
  TMxMessagePool(const TMxMessagePool&) = delete;
  TMxMessagePool& operator=(const TMxMessagePool&) = delete;

  // A free message, or a new one when none is free: empty body, all address
  // fields and the tag 0.
  TMxMessage* Get();
  // Empties the body (its segments go back to the segment pool), puts the
  // message on the free list and clears the caller's reference. Raises
  // "TMxMessagePool.PutMessage: Message is in use" while it sits in a queue.
  void Put(TMxMessage*& message);

  uint32_t Created() const;
  uint32_t FreeCount() const;
  TMxBufferSegmentPool& Segments() const { return segments_; }

 private:
  TMxBufferSegmentPool& segments_;
  mutable std::mutex lock_;
  TMxMessage* head_ = nullptr;
  uint32_t freeCount_ = 0;
  std::vector<TMxMessage*> made_;  // every message, for the destructor
};

// Creates the process's message pool over the installed segment pool and
// installs it (mxruntime::MessagePool).
std::unique_ptr<TMxMessagePool> MxCreateMessagePool();
// A message from the process's pool.
TMxMessage* MxGetMessage();
// Back to the pool it came from; clears the caller's reference.
void MxPutMessage(TMxMessage*& message);
// MxPutMessage unless the reference is already none.
void MxReleaseMessage(TMxMessage*& message);
