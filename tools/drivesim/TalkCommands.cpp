/*
 * Implements the drive's request commands. The constructor maps command bytes to handlers, and
 * Execute rejects empty, oversized and unknown requests before dispatching. Each handler checks
 * the exact request length against the description's address and word sizes, validates the target
 * through Drive, and returns a CommandOutcome. That outcome is an immediate answer, a silent one,
 * one with an afterAnswer action, or, through Pending, a pending status plus a finish callback
 * that does the work later and yields the done answer. Some commands are registered only when the
 * drive has a message ring or a recorder.
 */
#include "TalkCommands.h"

#include "ByteOrder.h"

namespace drivesim {

namespace {

// An answer is the command byte, then the status, then any data.
CommandOutcome Answer(uint8_t command, uint8_t statusByte, const Bytes& data = {}) {
  CommandOutcome out;
  out.answer = {command, statusByte};
  out.answer.insert(out.answer.end(), data.begin(), data.end());
  return out;
}

// The refusal echoes the request's command byte; Execute has already ruled out an empty request.
CommandOutcome Refuse(const Bytes& request, uint8_t statusByte) { return Answer(request[0], statusByte); }

// Used where a drive subsystem builds the whole answer itself, command byte included.
CommandOutcome Plain(Bytes answer) {
  CommandOutcome out;
  out.answer = std::move(answer);
  return out;
}

CommandOutcome Silent() {
  CommandOutcome out;
  out.silent = true;
  return out;
}

}  // namespace

TalkCommands::TalkCommands(Drive& drive) : drive_(drive) {
  // This wraps a member-function pointer in a callable that captures this, so the handlers live
  // only as long as this object.
  auto bind = [this](CommandOutcome (TalkCommands::*fn)(const Bytes&)) {
    return [this, fn](const Bytes& r) { return (this->*fn)(r); };
  };
  Register(0x01, bind(&TalkCommands::Login));
  Register(0x02, bind(&TalkCommands::Logout));
  Register(0x03, bind(&TalkCommands::Status));
  Register(0x10, bind(&TalkCommands::ReadWord));
  Register(0x11, bind(&TalkCommands::WriteWord));
  Register(0x12, bind(&TalkCommands::ProgramWord));
  Register(0x13, bind(&TalkCommands::SetBits));
  Register(0x20, bind(&TalkCommands::StartProgram));
  Register(0x21, bind(&TalkCommands::StopProgram));
  Register(0x22, bind(&TalkCommands::ResetDrive));
  Register(0x23, bind(&TalkCommands::EraseSector));
  Register(0x25, bind(&TalkCommands::FindInfo));
  Register(0x30, bind(&TalkCommands::ReadBlock));
  Register(0x31, bind(&TalkCommands::WriteBlock));
  Register(0x32, bind(&TalkCommands::ProgramBlock));
  Register(0x33, bind(&TalkCommands::CopyBlock));
  Register(0x34, bind(&TalkCommands::ReadText));
  Register(0x35, bind(&TalkCommands::WriteText));
  // Without a message ring or a recorder, these codes stay unregistered and fall through to the
  // unknown-command handling in Execute.
  if (drive_.HasMessageRing()) {
    Register(0x04, [this](const Bytes& r) { return Plain(drive_.Messages().Query(r)); });
  }
  if (drive_.HasRecorder()) {
    Register(0x84, [this](const Bytes& r) { return Plain(drive_.Scope().Query(r)); });
    Register(0x85, [this](const Bytes& r) { return Plain(drive_.Scope().Setting(r)); });
    Register(0x86, [this](const Bytes& r) { return Plain(drive_.Scope().Control(r)); });
  }
  Register(0x88, [this](const Bytes& r) { return Plain(drive_.Parameters().Read(r)); });
  Register(0x89, bind(&TalkCommands::WriteParameter));
}

CommandOutcome TalkCommands::Execute(const Bytes& request) {
  // Nothing is answered for an empty request, and it is never dispatched.
  if (request.empty()) return Silent();
  if (request.size() > drive_.Description().maxMessage) {
    CommandOutcome out = Refuse(request, status::kTooLong);
    // tooLong lets the Simulator count and log the oversized request besides refusing it.
    out.tooLong = true;
    return out;
  }
  auto handler = handlers_.find(request[0]);
  if (handler == handlers_.end()) {
    if (drive_.Options().unknownSilent) return Silent();
    return Refuse(request, status::kUnknownCommand);
  }
  return handler->second(request);
}

uint64_t TalkCommands::AddressAt(const Bytes& request, size_t offset) const {
  // The address is read little-endian from addressSize bytes at offset.
  return GetLe(request, offset, drive_.Description().addressSize);
}

CommandOutcome TalkCommands::Pending(uint8_t command, std::function<void()> action) const {
  // The delay is looked up by command byte. For example, with pendingMs[0x23] = 50, the answer is
  // {0x23, kPending} now and {0x23, kDone} 50 ms later, when the action runs. A delay of 0 or less
  // runs the action at once and answers done.
  const int ms = drive_.Options().pendingMs[command];
  if (ms <= 0) {
    action();
    return Answer(command, status::kDone);
  }
  CommandOutcome out = Answer(command, status::kPending);
  out.pendingMs = ms;
  out.finish = [command, action = std::move(action)] {
    action();
    return Bytes{command, status::kDone};
  };
  return out;
}

// The login text (0..16 bytes) identifies the program only; any text is accepted.
CommandOutcome TalkCommands::Login(const Bytes&) {
  CommandOutcome out;
  // A configured login answer replaces the description's default.
  out.answer = drive_.Options().hasLoginAnswer ? drive_.Options().loginAnswer : drive_.Description().LoginAnswer();
  return out;
}

CommandOutcome TalkCommands::Logout(const Bytes& r) {
  if (r.size() != 1) return Refuse(r, status::kBadLength);
  return Answer(0x02, status::kDone);
}

// Every status code returns the status word; the program asks with code 0.
CommandOutcome TalkCommands::Status(const Bytes& r) {
  // The request is the command plus one code byte, and the code is not inspected.
  if (r.size() != 2) return Refuse(r, status::kBadLength);
  Bytes word;
  PutLe(word, drive_.StatusWord(), drive_.Description().wordSize);
  return Answer(0x03, status::kDone, word);
}

CommandOutcome TalkCommands::ReadWord(const Bytes& r) {
  const auto& d = drive_.Description();
  // The request is the command byte followed by the address. For example, addressSize 4 requires
  // exactly 5 bytes.
  if (r.size() != 1u + d.addressSize) return Refuse(r, status::kBadLength);
  const uint64_t byte = drive_.ByteOf(AddressAt(r, 1));
  if (auto s = drive_.CheckReadable(byte, d.wordSize)) return Refuse(r, s);
  return Answer(0x10, status::kDone, drive_.ReadMemory(byte, d.wordSize));
}

CommandOutcome TalkCommands::WriteWord(const Bytes& r) {
  const auto& d = drive_.Description();
  if (r.size() != 1u + d.addressSize + d.wordSize) return Refuse(r, status::kBadLength);
  const uint64_t byte = drive_.ByteOf(AddressAt(r, 1));
  if (auto s = drive_.CheckWritable(byte, d.wordSize)) return Refuse(r, s);
  drive_.WriteMemory(byte, std::span(r).subspan(1 + d.addressSize));
  return Answer(0x11, status::kDone);
}

CommandOutcome TalkCommands::ProgramWord(const Bytes& r) {
  const auto& d = drive_.Description();
  if (r.size() != 1u + d.addressSize + d.wordSize) return Refuse(r, status::kBadLength);
  const uint64_t byte = drive_.ByteOf(AddressAt(r, 1));
  const Bytes word(r.begin() + 1 + d.addressSize, r.end());
  // Flash rules are checked now, so a refusal comes back at once. Only the programming itself may
  // be deferred.
  if (auto s = drive_.CheckFlashProgram(byte, word)) return Refuse(r, s);
  return Pending(0x12, [this, byte, word] { drive_.ProgramFlash(byte, word); });
}

CommandOutcome TalkCommands::SetBits(const Bytes& r) {
  const auto& d = drive_.Description();
  if (r.size() != 1u + d.addressSize + 2u * d.wordSize) return Refuse(r, status::kBadLength);
  const uint64_t byte = drive_.ByteOf(AddressAt(r, 1));
  if (auto s = drive_.CheckWritable(byte, d.wordSize)) return Refuse(r, s);
  const uint64_t mask = GetLe(r, 1 + d.addressSize, d.wordSize);
  const uint64_t value = GetLe(r, 1 + d.addressSize + d.wordSize, d.wordSize);
  const uint64_t old = GetLe(drive_.ReadMemory(byte, d.wordSize), 0, d.wordSize);
  Bytes word;
  // For example, with wordSize 2, old 0x1234, mask 0x00FF and value 0x00AB, the result is 0x12AB.
  PutLe(word, (old & ~mask) | (value & mask), d.wordSize);
  drive_.WriteMemory(byte, word);
  return Answer(0x13, status::kDone);
}

CommandOutcome TalkCommands::StartProgram(const Bytes& r) {
  if (r.size() != 1u + drive_.Description().addressSize) return Refuse(r, status::kBadLength);
  // The start address is only checked; it is not passed on to StartProgram.
  if (auto s = drive_.CheckStart(AddressAt(r, 1))) return Refuse(r, s);
  return Pending(0x20, [this] { drive_.StartProgram(); });
}

CommandOutcome TalkCommands::StopProgram(const Bytes& r) {
  if (r.size() != 1) return Refuse(r, status::kBadLength);
  drive_.StopProgram();
  return Answer(0x21, status::kDone);
}

// The answer goes out before the drive restarts.
CommandOutcome TalkCommands::ResetDrive(const Bytes& r) {
  if (r.size() != 1) return Refuse(r, status::kBadLength);
  CommandOutcome out = Answer(0x22, status::kDone);
  // The Simulator runs afterAnswer only once this answer has been queued.
  out.afterAnswer = [this] { drive_.Reset(); };
  return out;
}

CommandOutcome TalkCommands::EraseSector(const Bytes& r) {
  if (r.size() != 1u + drive_.Description().addressSize) return Refuse(r, status::kBadLength);
  const uint64_t byte = drive_.ByteOf(AddressAt(r, 1));
  if (auto s = drive_.CheckErase(byte)) return Refuse(r, s);
  return Pending(0x23, [this, byte] { drive_.EraseSector(byte); });
}

CommandOutcome TalkCommands::FindInfo(const Bytes& r) {
  const auto& d = drive_.Description();
  // The request is the command, the address and an info-type byte. The answer data is the found
  // address, the type and a 2-byte little-endian size.
  if (r.size() != 2u + d.addressSize) return Refuse(r, status::kBadLength);
  auto found = drive_.Information().Find(drive_.Memory(), AddressAt(r, 1), r[1 + d.addressSize]);
  if (!found) return Refuse(r, status::kNotFound);
  Bytes data;
  PutLe(data, found->address, d.addressSize);
  data.push_back(static_cast<uint8_t>(found->infoType));
  PutLe(data, found->size, 2);
  return Answer(0x25, status::kDone, data);
}

CommandOutcome TalkCommands::ReadBlock(const Bytes& r) {
  const auto& d = drive_.Description();
  if (r.size() != 2u + d.addressSize) return Refuse(r, status::kBadLength);
  const uint8_t count = r[1 + d.addressSize];
  // The limit keeps command, status and data within maxMessage: maxMessage 64 allows counts of 1
  // to 62.
  if (count == 0 || count > d.maxMessage - 2) return Refuse(r, status::kTooLong);
  const uint64_t byte = drive_.ByteOf(AddressAt(r, 1));
  if (auto s = drive_.CheckReadable(byte, count)) return Refuse(r, s);
  // The msg-during-read fault strikes once this read has been answered.
  std::function<void()> afterRead;
  if (drive_.HasMessageRing()) afterRead = drive_.Messages().AfterBlockRead(byte, count);
  // The read is delayed only when pendingBlocks is on and the command has a positive delay.
  if (!drive_.Options().pendingBlocks || drive_.Options().pendingMs[0x30] <= 0) {
    CommandOutcome out = Answer(0x30, status::kDone, drive_.ReadMemory(byte, count));
    out.afterAnswer = std::move(afterRead);
    return out;
  }
  CommandOutcome out = Answer(0x30, status::kPending);
  out.afterAnswer = std::move(afterRead);
  out.pendingMs = drive_.Options().pendingMs[0x30];
  // Memory is read when the delay ends, not when the request arrived.
  out.finish = [this, byte, count] {
    Bytes answer{0x30, status::kDone};
    const Bytes data = drive_.ReadMemory(byte, count);
    answer.insert(answer.end(), data.begin(), data.end());
    return answer;
  };
  return out;
}

CommandOutcome TalkCommands::WriteBlock(const Bytes& r) {
  const auto& d = drive_.Description();
  // The minimum length leaves at least one data byte after the address. The whole data span is
  // checked before anything is written.
  if (r.size() < 2u + d.addressSize) return Refuse(r, status::kBadLength);
  const uint64_t byte = drive_.ByteOf(AddressAt(r, 1));
  const Bytes data(r.begin() + 1 + d.addressSize, r.end());
  if (auto s = drive_.CheckWritable(byte, data.size())) return Refuse(r, s);
  auto write = [this, byte, data] { drive_.WriteMemory(byte, data); };
  // With pendingBlocks off, the write is immediate. With it on, Pending still answers done at once
  // when pendingMs[0x31] is 0 or less.
  if (!drive_.Options().pendingBlocks) {
    write();
    return Answer(0x31, status::kDone);
  }
  return Pending(0x31, write);
}

CommandOutcome TalkCommands::ProgramBlock(const Bytes& r) {
  const auto& d = drive_.Description();
  if (r.size() < 2u + d.addressSize) return Refuse(r, status::kBadLength);
  const uint64_t byte = drive_.ByteOf(AddressAt(r, 1));
  const Bytes data(r.begin() + 1 + d.addressSize, r.end());
  if (auto s = drive_.CheckFlashProgram(byte, data)) return Refuse(r, s);
  return Pending(0x32, [this, byte, data] { drive_.ProgramFlash(byte, data); });
}

// First address = source, second = destination; the destination may be flash
// (programmed with flash semantics) or RAM/nvram (written plainly).
CommandOutcome TalkCommands::CopyBlock(const Bytes& r) {
  const auto& d = drive_.Description();
  // The request is the command, the source address, the destination address and a 2-byte
  // little-endian length.
  if (r.size() != 3u + 2u * d.addressSize) return Refuse(r, status::kBadLength);
  const uint64_t source = drive_.ByteOf(AddressAt(r, 1));
  const uint64_t target = drive_.ByteOf(AddressAt(r, 1 + d.addressSize));
  const uint64_t length = GetLe(r, 1 + 2 * d.addressSize, 2);
  // Any read refusal of the source is reported as kNotMapped.
  if (drive_.CheckReadable(source, length)) return Refuse(r, status::kNotMapped);
  const MemoryRegion* region = drive_.Memory().RegionHolding(target, length);
  if (!region) return Refuse(r, status::kNotMapped);
  if (region->kind == RegionKind::Rom) return Refuse(r, status::kWriteNotAllowed);
  const bool toFlash = region->kind == RegionKind::Flash;
  if (toFlash) {
    if (drive_.IsRunning()) return Refuse(r, status::kNotNow);
    // Strict flash mode refuses the copy when the destination holds anything not erased.
    if (drive_.Options().flash == FlashMode::Strict && drive_.Memory().FirstNotErased(target, length)) {
      return Refuse(r, status::kWriteNotAllowed);
    }
  }
  return Pending(0x33, [this, source, target, length, toFlash] {
    // The source is read when the copy is carried out, after any pending delay.
    const Bytes data = drive_.ReadMemory(source, length);
    if (toFlash) {
      drive_.ProgramFlash(target, data);
    } else {
      drive_.WriteMemory(target, data);
    }
  });
}

// The 0x00 byte between address and count carries nothing.
CommandOutcome TalkCommands::ReadText(const Bytes& r) {
  const auto& d = drive_.Description();
  if (r.size() != 3u + d.addressSize) return Refuse(r, status::kBadLength);
  // The count sits after the address and the carrier byte.
  const uint8_t count = r[2 + d.addressSize];
  if (count == 0 || count > d.maxMessage - 2) return Refuse(r, status::kTooLong);
  const uint64_t byte = drive_.ByteOf(AddressAt(r, 1));
  if (auto s = drive_.CheckReadable(byte, count)) return Refuse(r, s);
  return Answer(0x34, status::kDone, drive_.ReadMemory(byte, count));
}

// The terminator is stored with the text.
CommandOutcome TalkCommands::WriteText(const Bytes& r) {
  const auto& d = drive_.Description();
  // The request must end in 0x00, and the length check ensures at least that terminator follows
  // the address.
  if (r.size() < 2u + d.addressSize || r.back() != 0x00) return Refuse(r, status::kBadLength);
  const uint64_t byte = drive_.ByteOf(AddressAt(r, 1));
  const Bytes text(r.begin() + 1 + d.addressSize, r.end());
  if (auto s = drive_.CheckWritable(byte, text.size())) return Refuse(r, s);
  drive_.WriteMemory(byte, text);
  return Answer(0x35, status::kDone);
}

// Dispatched by the second byte: 0/1/2 write a value, 6/8/9 act on an instance.
CommandOutcome TalkCommands::WriteParameter(const Bytes& r) {
  if (r.size() < 2) return Refuse(r, status::kBadLength);
  // Instance selectors are answered whole by the parameter table. Only selectors 0 to 2 go on to a
  // write.
  if (r[1] == 6 || r[1] == 8 || r[1] == 9) return Plain(drive_.Parameters().Instance(r));
  if (r[1] > 2) return Refuse(r, status::kBadSelector);
  if (auto s = drive_.Parameters().CheckWrite(r)) return Refuse(r, s);
  // Only a write that touches ROM is deferred through Pending; any other write completes at once.
  if (!ParameterTable::TouchesRom(r)) {
    drive_.Parameters().Write(r);
    return Answer(0x89, status::kDone);
  }
  return Pending(0x89, [this, r] { drive_.Parameters().Write(r); });
}

}  // namespace drivesim
