#pragma once
// Message bodies: byte buffers made of fixed 128-byte segments taken from a
// shared segment pool, and the read cursor over them. A body grows one
// segment at a time without copying, and its segments go back to the pool
// when it is cleared, so steady message traffic allocates nothing.
//
// The segment pool is process-wide: start-up creates it first of the message
// runtime (MxCreateBufferSegmentPool) and owns it; it must outlive every
// buffer that takes segments from it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/Exception.h"

struct TMxBufferSegment {
  static constexpr uint32_t kSize = 128;
  TMxBufferSegment* next = nullptr;  // the following segment of a body, or the free list
  uint8_t data[kSize];
};

class TMxBufferSegmentPool {
 public:
  TMxBufferSegmentPool() = default;
  // Frees every segment it ever made; no buffer may still hold one.
  ~TMxBufferSegmentPool();
  TMxBufferSegmentPool(const TMxBufferSegmentPool&) = delete;
  TMxBufferSegmentPool& operator=(const TMxBufferSegmentPool&) = delete;

  // A free segment, or a new one when none is free; its `next` is cleared.
  TMxBufferSegment* Get();
  void Put(TMxBufferSegment* segment);
  // Puts a chain of segments linked through `next` back in one go.
  void PutChain(TMxBufferSegment* first, TMxBufferSegment* last, uint32_t count);

  uint32_t Created() const;
  uint32_t FreeCount() const;

 private:
  mutable std::mutex lock_;
  TMxBufferSegment* head_ = nullptr;
  uint32_t freeCount_ = 0;
  std::vector<std::unique_ptr<TMxBufferSegment>> made_;  // every segment, for the destructor
};

// Creates the process's segment pool and installs it where the message
// runtime finds it (mxruntime::BufferSegmentPool). Raises
// "MxCreateBufferSegmentPool: pool already exists" when one is installed.
std::unique_ptr<TMxBufferSegmentPool> MxCreateBufferSegmentPool();

// A byte body; byte i lies in segment i / 128 at offset i % 128, and every
// segment but the last is full. Owned by one party at a time; no lock.
class TMxBuffer {
 public:
  explicit TMxBuffer(TMxBufferSegmentPool& pool) : pool_(pool) {}
  ~TMxBuffer() { Clear(); }
  TMxBuffer(const TMxBuffer&) = delete;
  TMxBuffer& operator=(const TMxBuffer&) = delete;

  void Append(uint8_t byte) {
    const uint32_t offset = length_ % TMxBufferSegment::kSize;
    if (offset == 0) AddSegment();
    last_->data[offset] = byte;
    ++length_;
  }
  void Append(std::string_view bytes);
  // Every segment goes back to the pool.
  void Clear();

  uint32_t Length() const { return length_; }
  TMxBufferSegment* First() const { return first_; }
  // Changes whenever the buffer is cleared, so a cursor can tell that the
  // segments it remembers may belong to someone else now.
  uint32_t Generation() const { return generation_; }
  // The whole body as a string (appended to `out`).
  void CopyTo(std::string& out) const;

 private:
  void AddSegment();

  TMxBufferSegmentPool& pool_;
  TMxBufferSegment* first_ = nullptr;
  TMxBufferSegment* last_ = nullptr;
  uint32_t length_ = 0;
  uint32_t segments_ = 0;
  uint32_t generation_ = 0;
};

// A read cursor over a buffer. GetByte reads the byte at the position without
// moving; Increment moves on. The cursor follows the buffer's segment chain
// and finds its place again when the buffer was cleared and refilled.
class TMxBufferPointer {
 public:
  TMxBufferPointer() = default;
  explicit TMxBufferPointer(const TMxBuffer& buffer) { Init(&buffer); }

  // Position 0 of that buffer; none makes every operation raise.
  void Init(const TMxBuffer* buffer) {
    buffer_ = buffer;
    segment_ = nullptr;
    segmentStart_ = 0;
    position_ = 0;
    segmentValid_ = false;
  }

  bool EndOfBuffer() const {
    if (buffer_ == nullptr) throw Exception("TMxBufferPointer.EndOfBuffer: Invalid Buffer");
    return position_ >= buffer_->Length();
  }

  uint8_t GetByte() {
    if (buffer_ == nullptr) throw Exception("TMxBufferPointer.GetByte: Invalid Buffer");
    if (position_ >= buffer_->Length()) throw Exception("TMxBufferPointer.GetByte: Read at End of Buffer");
    if (!segmentValid_ || generation_ != buffer_->Generation()) SelectSegment();
    return segment_->data[position_ % TMxBufferSegment::kSize];
  }

  // Does nothing at the end.
  void Increment() {
    if (buffer_ == nullptr) throw Exception("TMxBufferPointer.Increment: Invalid Buffer");
    if (position_ >= buffer_->Length()) return;
    ++position_;
    if (position_ % TMxBufferSegment::kSize == 0) segmentValid_ = false;
  }

  // The bytes from the position to the end of its segment (or of the
  // buffer), for readers that scan a run at a time; empty at the end.
  std::string_view Run() {
    if (EndOfBuffer()) return {};
    GetByte();  // selects the segment
    const uint32_t offset = position_ % TMxBufferSegment::kSize;
    const uint32_t n = std::min(TMxBufferSegment::kSize - offset, buffer_->Length() - position_);
    return {reinterpret_cast<const char*>(segment_->data + offset), n};
  }
  // Moves on by n bytes of the current Run().
  void Skip(uint32_t n) {
    if (buffer_ == nullptr) throw Exception("TMxBufferPointer.Increment: Invalid Buffer");
    const uint32_t offset = position_ % TMxBufferSegment::kSize;
    position_ += std::min({n, TMxBufferSegment::kSize - offset, buffer_->Length() - position_});
    if (position_ % TMxBufferSegment::kSize == 0) segmentValid_ = false;
  }

  uint32_t Position() const { return position_; }
  const TMxBuffer* Buffer() const { return buffer_; }

 private:
  // Walks to the segment that holds the position: the successor of the
  // current one in the usual case, from the first one otherwise.
  void SelectSegment();

  const TMxBuffer* buffer_ = nullptr;
  const TMxBufferSegment* segment_ = nullptr;
  uint32_t segmentStart_ = 0;  // position of segment_'s first byte
  uint32_t position_ = 0;
  uint32_t generation_ = 0;    // of the buffer when segment_ was selected
  bool segmentValid_ = false;
};
