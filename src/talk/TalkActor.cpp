/*
 * Stores a batch of records in one growing byte buffer, each record prefixed by its 16-bit
 * little-endian length, with a cursor that walks them by byte offset and index. Execute encodes
 * every record through its pattern into one message of hex lines and sends it to the server. The
 * actor's task takes the single reply, and Decode either lets each record's pattern parse its
 * answer or writes an error result into its header. Busy then ends and OnDone runs. Clear, Reset,
 * Next, PutData and Execute refuse to run while busy.
 */
#include "talk/TalkActor.h"

#include <cstring>
#include <exception>

#include "app/log/DebugLog.h"
#include "runtime/Exception.h"
#include "runtime/MxMessage.h"
#include "talk/HexField.h"
#include "talk/PortDriver.h"
#include "talk/RsDriver.h"
#include "talk/TalkClient.h"
#include "talk/TalkConnection.h"
#include "talk/TalkDevice.h"
#include "talk/TalkPattern.h"

namespace {

// The handle of a record whose service has no open device: the server
// answers it with "no device" instead of sending to someone else's drive.
constexpr uint32_t kNoHandle = 0xFFFFFFFF;

}  // namespace

TTalkActorImplementation::TTalkActorImplementation(TTalkClient& client)
    : TTalkActor(client), buffer_(kBufferStep), task_(MakeTask()) {
  replyQueue_.LogOn();
  // The signal starts set because no batch is under way yet, so a task waiting on Done passes at
  // once.
  signal_.SetState(true);
  task_->OnExecute = [this](TMxTask& task) { Work(task); };
  task_->Start();
}

TTalkActorImplementation::~TTalkActorImplementation() {
  task_.reset();
  replyQueue_.LogOff();
}

void TTalkActorImplementation::Fail(const char* operation, const std::string& reason) const {
  throw Exception(std::string(kClassName) + "." + operation + ": " + reason);
}

size_t TTalkActorImplementation::RecordSize() const {
  // Little-endian: the bytes 0x10, 0x01 at the cursor give 0x110, which is 272.
  return static_cast<size_t>(buffer_[cursor_]) | (static_cast<size_t>(buffer_[cursor_ + 1]) << 8);
}

void TTalkActorImplementation::Rewind() {
  cursor_ = 0;
  cursorIndex_ = 0;
}

void TTalkActorImplementation::Advance() {
  // Skips the two length bytes and the body: a 272-byte record at offset 0 moves the cursor to
  // 274.
  cursor_ += 2 + RecordSize();
  ++cursorIndex_;
}

TTalkConnection* TTalkActorImplementation::GetTalkService() {
  if (AtEnd()) Fail("GetTalkService", "tried to read at the end");
  TTalkRecordHeader header;
  GetData(sizeof header, &header);
  return header.Service;
}

void TTalkActorImplementation::Clear() {
  if (busy_) Fail("Clear", "actor is busy");
  // The buffer shrinks back to one step only when it grew, so a reused actor does not keep a large
  // batch's memory.
  if (buffer_.size() > kBufferStep) {
    buffer_.resize(kBufferStep);
    buffer_.shrink_to_fit();
  }
  used_ = 0;
  count_ = 0;
  Rewind();
}

void TTalkActorImplementation::Reset() {
  if (busy_) Fail("Reset", "actor is busy");
  Rewind();
}

void TTalkActorImplementation::Next() {
  if (busy_) Fail("Next", "actor is busy");
  if (AtEnd()) Fail("Next", "end of data set");
  Advance();
}

uint8_t TTalkActorImplementation::GetError() {
  if (AtEnd()) throw Exception("Index Error");
  TTalkRecordHeader header;
  GetData(sizeof header, &header);
  return header.Result;
}

uint32_t TTalkActorImplementation::GetUserValue() {
  if (AtEnd()) throw Exception("Index Error");
  TTalkRecordHeader header;
  GetData(sizeof header, &header);
  return header.UserValue;
}

uint8_t TTalkActorImplementation::GetCommand() {
  if (AtEnd()) throw Exception("Index Error");
  TTalkRecordHeader header;
  GetData(sizeof header, &header);
  return header.Command;
}

void TTalkActorImplementation::PutData(size_t size, const void* record) {
  if (busy_) Fail("PutData", "actor is busy");
  if (size > 0xFFFF) Fail("PutData", "record too large");
  const size_t needed = used_ + 2 + size;
  // Rounds up to whole 4096-byte steps: 4000 bytes used plus a 200-byte record needs 4202, which
  // gives 8192.
  if (needed > buffer_.size()) buffer_.resize((needed + kBufferStep - 1) / kBufferStep * kBufferStep);
  buffer_[used_] = static_cast<uint8_t>(size & 0xFF);
  buffer_[used_ + 1] = static_cast<uint8_t>(size >> 8);
  // The cursor moves to the new record so that SetData copies the bytes into it; after a run of
  // Puts the cursor rests on the last record added.
  cursor_ = used_;
  cursorIndex_ = count_;
  used_ = needed;
  ++count_;
  SetData(size, record);
}

void TTalkActorImplementation::GetData(size_t size, void* record) {
  if (AtEnd()) Fail("GetData", "no more entries");
  const size_t stored = RecordSize();
  // A record may be longer than what is read, so a header can be read from the front of any
  // record; only a record shorter than the requested size fails.
  if (stored < size) Fail("GetData", "record size is " + std::to_string(stored) + " bytes");
  std::memcpy(record, RecordBytes(), size);
}

void TTalkActorImplementation::SetData(size_t size, const void* record) {
  if (AtEnd()) Fail("SetData", "end of data set");
  const size_t stored = RecordSize();
  if (stored < size) Fail("SetData", "record size is " + std::to_string(stored) + " bytes");
  std::memcpy(RecordBytes(), record, size);
}

void TTalkActorImplementation::Execute() {
  if (busy_) Fail("Execute", "actor is busy");
  TMxMessage* message = writer_.NewMessage();
  try {
    for (Rewind(); !AtEnd(); Advance()) {
      TTalkRecordHeader header;
      GetData(sizeof header, &header);
      const TTalkPatternClass& cls = Client.GetTalkPattern(header.PatternId);
      // One byte more than a message holds: a request that no longer fits
      // (its service's description changed since Put) is sent as an empty
      // line, which the server refuses, instead of cut short and written.
      std::string request(1, static_cast<char>(header.Command));
      cls.BuildRequest(*this, request, TTalkPattern::kMaxRequest + 1);
      if (request.size() > TTalkPattern::kMaxRequest) request.clear();
      const bool opened = header.Service != nullptr && header.Service->Opened();
      writer_.PutCommand(Hex(header.PatternId));
      writer_.PutParameter(Hex(opened ? header.Service->Handle() : kNoHandle));
      writer_.PutParameter(Hex(static_cast<uint32_t>(request.size())));
      for (const char c : request) writer_.PutParameter(Hex(static_cast<uint8_t>(c)));
    }
  } catch (...) {
    // On a build failure the partly written message is given back and the cursor rewound, so the
    // actor stays idle and can be filled again.
    Rewind();
    MxPutMessage(message);
    throw;
  }
  Rewind();
  message->SetAddress(Client.TransactionNode(), Client.ServerDomain(), 0);
  // Busy is set and the signal cleared before sending, so that a reply arriving at once is not
  // discarded by Work as unexpected; if the send throws, both are undone.
  busy_ = true;
  signal_.SetState(false);
  try {
    replyQueue_.SendMessage(message);
  } catch (...) {
    busy_ = false;
    signal_.SetState(true);
    throw;
  }
}

void TTalkActorImplementation::Work(TMxTask& task) {
  TMxMessage* reply = replyQueue_.GetMessage();
  if (reply != nullptr && !busy_) {
    // Nobody waits for it: the actor may have been pooled and reused since.
    DebugWarning(std::string(kClassName) + ".Work: unexpected response");
    MxPutMessage(reply);
    reply = nullptr;
  }
  if (reply == nullptr) {
    task.WaitFor(replyQueue_, kMxInfinite);
    return;
  }
  reader_.SetMessage(reply);
  Decode();
  reader_.ReleaseMessage();
  // Decode leaves the cursor past the last record; rewinding lets OnDone read the results from the
  // first record.
  Rewind();
  busy_ = false;
  signal_.SetState(true);
  // Wait before the completion: OnDone may free the actor.
  task.WaitFor(replyQueue_, kMxInfinite);
  if (OnDone) OnDone(*this);
}

// Result lines come in record order. A line that belongs to another record
// puts every record from there on out of step: they all get an error
// result, and the batch completes as usual.
void TTalkActorImplementation::Decode() {
  bool inStep = true;
  for (Rewind(); !AtEnd(); Advance()) {
    TTalkRecordHeader header;
    GetData(sizeof header, &header);
    if (inStep) {
      uint32_t id = 0;
      // Only the id of each line is checked against its record; once one mismatches, no further
      // part of the reply is read.
      if (!ParseHex(reader_.GetCommand(), id) || id != header.PatternId) {
        DebugError("TServicePattern.GetResponseData: wrong pattern id");
        inStep = false;
      }
    }
    uint32_t code = kWrongAnswer, n = 0;
    if (!inStep || !ParseHex(reader_.GetParameter(), code)) code = kWrongAnswer;
    // Only a zero result carries answer bytes, as a count followed by that many bytes; a short
    // line or a count above 255 turns the result into kWrongAnswer.
    if (code == 0) {
      std::string response;
      bool complete = ParseHex(reader_.GetParameter(), n) && n <= 255;
      for (uint32_t i = 0; complete && i < n; ++i) {
        uint32_t byte = 0;
        complete = ParseHex(reader_.GetParameter(), byte) && byte <= 0xFF;
        response.push_back(static_cast<char>(byte));
      }
      if (complete) {
        try {
          Client.GetTalkPattern(header.PatternId).ParseResponse(response, *this);
          // On success the pattern has already written the record, so the header is not stored
          // back over it.
          continue;
        } catch (const std::exception& e) {
          DebugError(std::string(kClassName) + ".Work: " + e.what());
        }
      }
      code = kWrongAnswer;
    }
    // A code such as 0x100 is stored as kWrongAnswer rather than cut to 0x00, which would read as
    // success.
    header.Result = static_cast<uint8_t>(code > 0xFF ? kWrongAnswer : code);
    SetData(sizeof header, &header);
  }
}

uint8_t FirstRecordError(TTalkActor& actor) {
  // Starts from the actor's current cursor, not from the first record, and steps with Next, so it
  // raises on a busy actor.
  for (; actor.GetIndex() < actor.GetCount(); actor.Next())
    if (const uint8_t error = actor.GetError(); error != 0) return error;
  return 0;
}

bool IsLineLost(uint8_t result) {
  return result == TRsDriver::kWriteFailed || result == TPortDriver::kNotOpen || result == TTalkDevice::kNotOnline;
}
