/*
 * Runs the drive's end of the TP1 byte protocol as a state machine. Feed watches for the resync
 * run, and FeedInState moves through the header, go and chunk states. Execute carries out a
 * single-word command once "!" follows a header, and FinishBlock stores a collected block at the
 * end mark. Slow flash work comes back as a delay plus a `later` callback that acts on the Drive
 * and builds the confirmation. Armed fault counters corrupt or drop replies a set number of times,
 * and each use is logged.
 */
#include "Tp1Link.h"

#include <algorithm>

namespace drivesim {

namespace {

// The order must match the Tp1Fault enum, because ParseTp1Fault and Tp1FaultName both index this
// array by the enum's value.
constexpr const char* kFaultNames[kTp1FaultKinds] = {"header-sum", "data-sum", "chunk-nak", "block-nak", "silent"};
// A block longer than this cannot come from the gateway (it sends at most one
// talk request's worth); more data means the line is out of step.
constexpr size_t kMaxBlock = 0xFFFF;

Tp1Response Reply(Bytes bytes) {
  Tp1Response r;
  r.now = std::move(bytes);
  return r;
}

}  // namespace

std::optional<Tp1Fault> ParseTp1Fault(std::string_view text) {
  for (size_t i = 0; i < kTp1FaultKinds; ++i) {
    if (text == kFaultNames[i]) return static_cast<Tp1Fault>(i);
  }
  return std::nullopt;
}

const char* Tp1FaultName(Tp1Fault fault) { return kFaultNames[static_cast<size_t>(fault)]; }

Tp1Link::Tp1Link(Drive& drive) : drive_(drive) {}

void Tp1Link::Reset() {
  state_ = State::Idle;
  headerFill_ = 0;
  resyncRun_ = 0;
  block_.clear();
  chunk_.clear();
}

// An armed fault fires on the next `count` checks of its kind and then stops; a count of zero or
// below never fires.
bool Tp1Link::TakeFault(Tp1Fault fault) {
  int& left = faults_[static_cast<size_t>(fault)];
  if (left <= 0) return false;
  --left;
  if (logFault) logFault(std::string("tp1-") + Tp1FaultName(fault) + " " + HexWithBlanks(header_));
  return true;
}

Bytes Tp1Link::WordReply(uint16_t word) {
  const auto hi = static_cast<uint8_t>(word >> 8);
  const auto lo = static_cast<uint8_t>(word);
  // The sum wraps at 256: word 0x12F0 gives 12 F0 02.
  uint8_t sum = static_cast<uint8_t>(hi + lo);
  if (TakeFault(Tp1Fault::DataSum)) ++sum;
  return {hi, lo, sum};
}

// The gateway turns a wrong data sum into a failed request.
Bytes Tp1Link::FailureReply() { return {0x00, 0x00, 0x01}; }

void Tp1Link::LogOperation(uint64_t value, uint8_t statusByte) {
  if (!logOperation) return;
  logOperation(header_[0], HexNumber(header_[0], 2) + " " + HexNumber(Address(), 6) + " " + HexNumber(value, 4) +
                               " " + HexNumber(statusByte, 2));
}

Tp1Response Tp1Link::Feed(uint8_t byte) {
  // Any byte other than 'U' restarts the count. The 256th 'U' in a row resets the link even
  // mid-header, where the earlier 'U' bytes were still taken as header bytes.
  resyncRun_ = byte == tp1::kResync ? resyncRun_ + 1 : 0;
  if (resyncRun_ >= tp1::kResyncRun) {
    Reset();
    return {};
  }
  return FeedInState(byte);
}

Tp1Response Tp1Link::FeedInState(uint8_t byte) {
  switch (state_) {
    case State::Idle:
      if (byte == tp1::kHeaderStart) {
        state_ = State::Header;
        headerFill_ = 0;
      }
      return {};
    case State::Header: {
      // headerFill_ was zeroed on ':', so the six bytes land in order. The reply is their sum mod
      // 256: 04 00 10 00 12 34 gives 5A.
      header_[headerFill_++] = byte;
      if (headerFill_ < header_.size()) return {};
      uint8_t sum = 0;
      for (uint8_t b : header_) sum = static_cast<uint8_t>(sum + b);
      if (TakeFault(Tp1Fault::HeaderSum)) ++sum;
      state_ = State::AwaitGo;
      return Reply(Bytes{sum});
    }
    case State::AwaitGo:
      if (byte == tp1::kGo) return Execute();
      // "U" (the gateway's refusal) or anything unexpected: back to idle, where
      // a ':' still starts the next header.
      state_ = State::Idle;
      return FeedInState(byte);
    case State::BlockAwait:
      if (byte == tp1::kGo) {
        state_ = State::ChunkLength;
        return {};
      }
      if (byte == tp1::kEndMark) return FinishBlock();
      state_ = State::Idle;
      return FeedInState(byte);
    case State::ChunkLength:
      // A length of zero, or one above the configured chunk limit, drops the block silently and
      // returns to idle.
      if (byte == 0 || byte > drive_.Options().tp1ChunkMax) {
        state_ = State::Idle;
        return {};
      }
      chunkLength_ = byte;
      chunk_.clear();
      state_ = State::ChunkData;
      return {};
    case State::ChunkData: {
      chunk_.push_back(byte);
      if (chunk_.size() < chunkLength_) return {};
      uint8_t sum = 0;
      for (uint8_t b : chunk_) sum = static_cast<uint8_t>(sum + b);
      // On refusal the link goes idle and the chunk is not kept. The data-sum fault is taken only
      // after a chunk is accepted, so a refused reply carries the true sum.
      if (TakeFault(Tp1Fault::ChunkNak) || block_.size() + chunk_.size() > kMaxBlock) {
        state_ = State::Idle;
        return Reply(Bytes{tp1::kRefused, sum});
      }
      block_.insert(block_.end(), chunk_.begin(), chunk_.end());
      if (TakeFault(Tp1Fault::DataSum)) ++sum;
      state_ = State::BlockAwait;
      return Reply(Bytes{0x00, sum});
    }
  }
  return {};
}

Tp1Response Tp1Link::Execute() {
  state_ = State::Idle;
  if (TakeFault(Tp1Fault::Silent)) return {};
  const uint32_t address = Address();
  const uint16_t value = Value();
  // A value of 0xABCD is stored as CD AB.
  const Bytes word{static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};  // memory is little-endian
  const auto& pending = drive_.Options().pendingMs;

  // Logs the refusing status, then answers 00 00 01, whose sum byte does not match its data.
  auto refuse = [&](uint8_t statusByte) {
    LogOperation(value, statusByte);
    return Reply(FailureReply());
  };
  // A slow operation: acts after its pending delay, then confirms.
  auto slow = [&](int ms, std::function<void()> action) {
    Tp1Response r;
    // Negative configured delays become 0, so a slow command always takes the delayed path.
    r.delayMs = ms > 0 ? ms : 0;
    // Captures the action and value by value, so the callback can run after Execute has returned.
    // It always logs the done status and confirms with word 0.
    r.later = [this, action = std::move(action), value] {
      action();
      LogOperation(value, status::kDone);
      return WordReply(0);
    };
    return r;
  };

  switch (header_[0]) {
    case tp1::kReadWord: {
      if (auto s = drive_.CheckReadable(address, 2)) return refuse(s);
      const Bytes bytes = drive_.ReadMemory(address, 2);
      const auto read = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
      LogOperation(read, status::kDone);
      return Reply(WordReply(read));
    }
    case tp1::kWriteWord:
      if (auto s = drive_.CheckWritable(address, 2)) return refuse(s);
      drive_.WriteMemory(address, word);
      LogOperation(value, status::kDone);
      return Reply(WordReply(0));
    case tp1::kProgramWord:
      if (auto s = drive_.CheckFlashProgram(address, word)) return refuse(s);
      return slow(pending[0x12], [this, address, word] { drive_.ProgramFlash(address, word); });
    case tp1::kErase:
      if (auto s = drive_.CheckErase(address)) return refuse(s);
      return slow(pending[0x23], [this, address] { drive_.EraseSector(address); });
    case tp1::kStop:
      drive_.StopProgram();
      LogOperation(value, status::kDone);
      return Reply(WordReply(0));
    case tp1::kStart: {
      const uint32_t unit = drive_.Description().UnitBytes();
      // The start address must fall on a unit boundary, and CheckStart takes the unit index. For
      // example, address 0x200 with 0x100-byte units gives unit 2.
      if (address % unit != 0) return refuse(status::kNotMapped);
      if (auto s = drive_.CheckStart(address / unit)) return refuse(s);
      return slow(pending[0x20], [this] { drive_.StartProgram(); });
    }
    case tp1::kReset: {
      LogOperation(value, status::kDone);
      Tp1Response r = Reply(WordReply(0));
      // The reset is deferred until the reply is on its way, so the confirmation is built before
      // the drive is reset.
      r.afterReply = [this] { drive_.Reset(); };
      return r;
    }
    case tp1::kWriteBlock:
    case tp1::kProgramBlock:
      block_.clear();
      state_ = State::BlockAwait;
      // Both block commands answer with the chunk limit as a word reply, then wait in BlockAwait
      // for "!" or the end mark.
      return Reply(WordReply(static_cast<uint16_t>(drive_.Options().tp1ChunkMax)));
    default:
      return refuse(status::kUnknownCommand);
  }
}

Tp1Response Tp1Link::FinishBlock() {
  state_ = State::Idle;
  // A refused block answers 0x15 alone, and the collected data is not stored.
  if (TakeFault(Tp1Fault::BlockNak)) return Reply(Bytes{tp1::kRefused});
  const uint32_t address = Address();
  const uint64_t length = block_.size();
  if (header_[0] == tp1::kWriteBlock) {
    if (auto s = drive_.CheckWritable(address, length)) {
      LogOperation(length, s);
      // A failed check sends the drive's status byte alone. Here the logged value is the block
      // length.
      return Reply(Bytes{s});
    }
    drive_.WriteMemory(address, block_);
    LogOperation(length, status::kDone);
    return Reply(Bytes{0x00});
  }
  if (auto s = drive_.CheckFlashProgram(address, block_)) {
    LogOperation(length, s);
    return Reply(Bytes{s});
  }
  Tp1Response r;
  // Negative delays become 0. The callback copies block_ and captures the address and length, so
  // the deferred programming does not read the link's members.
  r.delayMs = std::max(0, drive_.Options().pendingMs[0x32]);
  r.later = [this, address, length, block = block_] {
    drive_.ProgramFlash(address, block);
    LogOperation(length, status::kDone);
    return Bytes{0x00};
  };
  return r;
}

}  // namespace drivesim
