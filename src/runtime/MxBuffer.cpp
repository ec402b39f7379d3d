/*
 * A segment pool keeps its free segments on a linked list under a mutex, while made_ owns every
 * segment it ever made. Buffers chain segments from the pool as they grow and give the whole chain
 * back in one lock on Clear, which also bumps the generation. A cursor compares that generation
 * with its own and walks the chain again from the start when they differ.
 */
#include "runtime/MxBuffer.h"

#include <algorithm>
#include <cstring>

#include "runtime/MxRuntime.h"

// Uninstalls itself so the runtime is not left pointing at a freed pool; the segments are freed
// through made_.
TMxBufferSegmentPool::~TMxBufferSegmentPool() {
  if (mxruntime::BufferSegmentPool() == this) mxruntime::SetBufferSegmentPool(nullptr);
}

TMxBufferSegment* TMxBufferSegmentPool::Get() {
  {
    std::lock_guard lock(lock_);
    if (TMxBufferSegment* segment = head_) {
      head_ = segment->next;
      --freeCount_;
      segment->next = nullptr;
      return segment;
    }
  }
  // The pool grows outside its lock; other threads keep taking and returning.
  auto made = std::make_unique<TMxBufferSegment>();
  TMxBufferSegment* segment = made.get();
  std::lock_guard lock(lock_);
  made_.push_back(std::move(made));
  return segment;
}

void TMxBufferSegmentPool::Put(TMxBufferSegment* segment) {
  if (segment == nullptr) return;
  std::lock_guard lock(lock_);
  segment->next = head_;
  head_ = segment;
  ++freeCount_;
}

// last must end the chain that starts at first, and count must be its length, or FreeCount goes
// wrong.
void TMxBufferSegmentPool::PutChain(TMxBufferSegment* first, TMxBufferSegment* last, uint32_t count) {
  if (first == nullptr) return;
  std::lock_guard lock(lock_);
  last->next = head_;
  head_ = first;
  freeCount_ += count;
}

uint32_t TMxBufferSegmentPool::Created() const {
  std::lock_guard lock(lock_);
  return static_cast<uint32_t>(made_.size());
}

uint32_t TMxBufferSegmentPool::FreeCount() const {
  std::lock_guard lock(lock_);
  return freeCount_;
}

// One pool per process: a second call raises while the first pool is still installed.
std::unique_ptr<TMxBufferSegmentPool> MxCreateBufferSegmentPool() {
  if (mxruntime::BufferSegmentPool() != nullptr)
    throw Exception("MxCreateBufferSegmentPool: pool already exists");
  auto pool = std::make_unique<TMxBufferSegmentPool>();
  mxruntime::SetBufferSegmentPool(pool.get());
  return pool;
}

// ---- TMxBuffer ----

void TMxBuffer::AddSegment() {
  // The byte count is 32-bit; refuse the segment that would let it wrap.
  if (length_ > UINT32_MAX - TMxBufferSegment::kSize) throw Exception("TMxBuffer.Append: buffer full");
  TMxBufferSegment* segment = pool_.Get();
  // An empty buffer takes the segment as its first one.
  if (last_ == nullptr)
    first_ = segment;
  else
    last_->next = segment;
  last_ = segment;
  ++segments_;
}

// Example: with length 200 and 100 bytes appended, the offset is 72, so 56 bytes fill the second
// segment, then a new segment takes the other 44, and the length ends at 300.
void TMxBuffer::Append(std::string_view bytes) {
  const auto* from = reinterpret_cast<const uint8_t*>(bytes.data());
  size_t left = bytes.size();
  while (left > 0) {
    // Offset 0 means either no segment yet or a full last segment.
    const uint32_t offset = length_ % TMxBufferSegment::kSize;
    if (offset == 0) AddSegment();
    const size_t n = std::min<size_t>(left, TMxBufferSegment::kSize - offset);
    std::memcpy(last_->data + offset, from, n);
    length_ += static_cast<uint32_t>(n);
    from += n;
    left -= n;
  }
}

// An empty buffer passes a null chain, which PutChain ignores; the new generation tells cursors
// their segment may now belong to another buffer.
void TMxBuffer::Clear() {
  pool_.PutChain(first_, last_, segments_);
  first_ = last_ = nullptr;
  length_ = 0;
  segments_ = 0;
  ++generation_;
}

// Each segment gives min(left, 128) bytes, so only the last, partly filled segment gives fewer
// than 128.
void TMxBuffer::CopyTo(std::string& out) const {
  out.reserve(out.size() + length_);
  uint32_t left = length_;
  for (const TMxBufferSegment* s = first_; s != nullptr && left > 0; s = s->next) {
    const uint32_t n = std::min(left, TMxBufferSegment::kSize);
    out.append(reinterpret_cast<const char*>(s->data), n);
    left -= n;
  }
}

// ---- TMxBufferPointer ----

void TMxBufferPointer::SelectSegment() {
  // The start of the segment that holds the position, for example 256 for position 300. The walk
  // restarts from the first segment when there is none yet, the buffer was cleared, or the target
  // lies behind the current segment.
  const uint32_t target = position_ - position_ % TMxBufferSegment::kSize;
  if (segment_ == nullptr || generation_ != buffer_->Generation() || target < segmentStart_) {
    segment_ = buffer_->First();
    segmentStart_ = 0;
    generation_ = buffer_->Generation();
  }
  // GetByte checked position < Length, so the chain reaches the target.
  while (segmentStart_ < target) {
    segment_ = segment_->next;
    segmentStart_ += TMxBufferSegment::kSize;
  }
  segmentValid_ = true;
}
