/*
 * Writes drive memory or flash by collecting bytes in buffer_. Each ChunkMax-sized portion becomes
 * one block write on a pooled actor, and Execute sends the remainder and starts the batch. Put
 * chooses the memory or flash pattern and resets all state first. Completed records the first
 * record's error and calls OnDone.
 */
#include "talk/BlockWriter.h"

#include <algorithm>

#include "runtime/Exception.h"
#include "talk/BasicTalkPatterns.h"
#include "talk/TalkClient.h"

TBlockWriter::TBlockWriter(TTalkClient* client) : actor_(client, kClassName, [this] { Completed(); }) {}

void TBlockWriter::Fail(const char* operation, const std::string& reason) const {
  throw Exception(std::string(kClassName) + "." + operation + ": " + reason);
}

void TBlockWriter::CheckIdle(const char* operation) const {
  if (actor_->IsBusy()) Fail(operation, "actor is busy");
}

bool TBlockWriter::IsBusy() const { return actor_->IsBusy(); }

void TBlockWriter::Clear() {
  CheckIdle("Clear");
  actor_->Clear();
  pattern_ = nullptr;
  buffer_.clear();
  Error = 0;
  Total = 0;
}

void TBlockWriter::Put(TBasicTalkPatterns& talk, uint32_t address, bool toFlash) {
  CheckIdle("Put");
  Clear();
  // The online check goes through WriteBlock's connection, which WriteFlashBlock shares.
  if (!talk.WriteBlock.Service().Online()) Fail("Put", "device is not online");
  pattern_ = toFlash ? &talk.WriteFlashBlock : &talk.WriteBlock;
  ChunkMax = pattern_->GetMaxSize();
  Address = address;
  ToFlash = toFlash;
}

void TBlockWriter::PutData(std::string_view bytes) {
  if (pattern_ == nullptr) Fail("PutData", "not initialized");
  // Total counts every byte accepted, including bytes still in the buffer.
  Total += static_cast<uint32_t>(bytes.size());
  while (!bytes.empty()) {
    // Fills the buffer only up to ChunkMax. With a ChunkMax of 128, 100 bytes buffered and 50
    // bytes arriving, 28 complete a block and 22 stay buffered.
    const size_t take = std::min<size_t>(ChunkMax - buffer_.size(), bytes.size());
    buffer_ += bytes.substr(0, take);
    bytes.remove_prefix(take);
    if (buffer_.size() >= ChunkMax) PutSendBuffer();
  }
}

void TBlockWriter::PutSendBuffer() {
  const TDriveDescription& d = pattern_->Service().Description();
  // Every block must be whole words, so this can raise from PutData or from Execute's final short
  // block.
  if (buffer_.size() % d.WordSize != 0) Fail("PutSendBuffer", "data word size error");
  pattern_->Put(*actor_, Address, buffer_);
  Address += static_cast<uint32_t>(buffer_.size()) / d.WordSize * d.AddressStep;
  buffer_.clear();
}

void TBlockWriter::Execute() {
  CheckIdle("Execute");
  if (pattern_ == nullptr) Fail("Execute", "not initialized");
  // The leftover bytes go as a shorter last block; an empty buffer adds none.
  if (!buffer_.empty()) PutSendBuffer();
  actor_->Execute();
}

void TBlockWriter::Completed() {
  // The actor is reset both before and after the first record's error is read.
  actor_->Reset();
  Error = FirstRecordError(*actor_);
  actor_->Reset();
  if (OnDone) OnDone(*this);
}
