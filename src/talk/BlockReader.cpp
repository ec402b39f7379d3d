/*
 * Reads drive memory by queuing ReadBlock requests on a pooled actor. Put splits the byte count
 * into chunks of at most ChunkMax, Execute runs the batch, and Completed records the first
 * record's error and calls OnDone. ReadData then takes the received records one at a time into
 * buffer_ and hands out bytes across record boundaries.
 */
#include "talk/BlockReader.h"

#include <algorithm>

#include "runtime/Exception.h"
#include "talk/BasicTalkPatterns.h"
#include "talk/TalkClient.h"

// The actor calls Completed when its batch ends.
TBlockReader::TBlockReader(TTalkClient* client) : actor_(client, kClassName, [this] { Completed(); }) {}

void TBlockReader::Fail(const char* operation, const std::string& reason) const {
  throw Exception(std::string(kClassName) + "." + operation + ": " + reason);
}

void TBlockReader::CheckIdle(const char* operation) const {
  if (actor_->IsBusy()) Fail(operation, "actor is busy");
}

bool TBlockReader::IsBusy() const { return actor_->IsBusy(); }

void TBlockReader::ClearBuffer() {
  buffer_.clear();
  nextRecord_ = 0;
}

void TBlockReader::Clear() {
  CheckIdle("Clear");
  actor_->Clear();
  pattern_ = nullptr;
  Error = 0;
  Count = 0;
  ClearBuffer();
}

void TBlockReader::Put(TBasicTalkPatterns& talk, uint32_t address, uint32_t count) {
  CheckIdle("Put");
  Clear();
  const TTalkConnection& connection = talk.ReadBlock.Service();
  if (!connection.Online()) Fail("Put", "device is not online");
  const TDriveDescription& d = connection.Description();
  // With a WordSize of 2, a count of 7 raises here before anything is queued.
  if (count % d.WordSize != 0) Fail("Put", "data word size error");
  ChunkMax = talk.ReadBlock.GetMaxSize();
  Count = count;
  Address = address;
  for (uint32_t remaining = count; remaining > 0;) {
    // With a count of 300 and a ChunkMax of 128, the chunks are 128, 128 and 44.
    const uint32_t chunk = std::min(ChunkMax, remaining);
    talk.ReadBlock.Put(*actor_, Address, chunk);
    // Address advances in drive units: a 64-byte chunk with WordSize 4 and AddressStep 1 moves it
    // by 16.
    Address += chunk / d.WordSize * d.AddressStep;
    remaining -= chunk;
  }
  pattern_ = &talk.ReadBlock;
}

void TBlockReader::Execute() {
  CheckIdle("Execute");
  if (pattern_ == nullptr) Fail("Execute", "not initialized");
  ClearBuffer();
  actor_->Execute();
}

void TBlockReader::Reset() {
  CheckIdle("Reset");
  actor_->Reset();
  ClearBuffer();
}

std::string TBlockReader::ReadData(size_t n) {
  std::string out;
  while (out.size() < n) {
    if (buffer_.empty()) {
      // Reading stops when every record is used or Put never ran; the rest is padded below.
      if (pattern_ == nullptr || nextRecord_ >= actor_->GetCount()) break;
      // The first fetch reads the current record; each later one advances the actor with Next
      // first.
      if (nextRecord_ > 0) actor_->Next();
      buffer_ = pattern_->Get(*actor_);
      ++nextRecord_;
      continue;
    }
    const size_t take = std::min(n - out.size(), buffer_.size());
    out += buffer_.substr(0, take);
    buffer_.erase(0, take);
  }
  // Asking for 10 bytes when only 6 remain returns those 6 plus 4 zero bytes.
  out.resize(n, '\0');
  return out;
}

void TBlockReader::Completed() {
  Error = FirstRecordError(*actor_);
  actor_->Reset();
  // Clearing here makes ReadData start again from record 0.
  ClearBuffer();
  if (OnDone) OnDone(*this);
}
