#pragma once
// A talk actor carries one batch of transaction records. A client clears it,
// adds records through talk patterns, and calls Execute: all records go to
// the talk server as one transaction message, and when the one result
// message comes back the actor's task (on the main scheduler) lets each
// record's pattern decode its answer, in record order, and calls OnDone.
//
// Actors are taken from the talk client and given back to its pool; one
// actor carries one batch at a time and refuses every change while busy.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "runtime/MessageText.h"
#include "runtime/MxQueue.h"
#include "runtime/MxTask.h"
#include "runtime/MxTaskControl.h"

class TTalkClient;
class TTalkConnection;

class TTalkActor {
 public:
  explicit TTalkActor(TTalkClient& client) : Client(client) {}
  virtual ~TTalkActor() = default;
  TTalkActor(const TTalkActor&) = delete;
  TTalkActor& operator=(const TTalkActor&) = delete;

  std::function<void(TTalkActor&)> OnDone;
  TTalkClient& Client;

  // The talk service (its connection) of the record under the cursor.
  virtual TTalkConnection* GetTalkService() = 0;
  virtual void Clear() = 0;
  virtual void Execute() = 0;
  virtual void Reset() = 0;
  virtual void Next() = 0;
  virtual uint8_t GetError() = 0;
  virtual uint32_t GetUserValue() = 0;
  virtual uint8_t GetCommand() = 0;
  virtual bool IsBusy() const = 0;
  virtual size_t GetIndex() const = 0;
  virtual size_t GetCount() const = 0;
  virtual void PutData(size_t size, const void* record) = 0;
  virtual void GetData(size_t size, void* record) = 0;
  virtual void SetData(size_t size, const void* record) = 0;
};

class TTalkActorImplementation : public TTalkActor {
 public:
  static constexpr const char* kClassName = "TTalkActorImplementation";
  static constexpr size_t kBufferStep = 4096;
  // The result stored in records whose answer line is missing or belongs to
  // another record.
  static constexpr uint8_t kWrongAnswer = 0xBF;

  explicit TTalkActorImplementation(TTalkClient& client);
  ~TTalkActorImplementation() override;

  TTalkConnection* GetTalkService() override;
  void Clear() override;
  void Execute() override;
  void Reset() override;
  void Next() override;
  uint8_t GetError() override;
  uint32_t GetUserValue() override;
  uint8_t GetCommand() override;
  bool IsBusy() const override { return busy_; }
  size_t GetIndex() const override { return cursorIndex_; }
  size_t GetCount() const override { return count_; }
  void PutData(size_t size, const void* record) override;
  void GetData(size_t size, void* record) override;
  void SetData(size_t size, const void* record) override;

  // Set while no batch is under way: a task may wait on it.
  TMxSignal& Done() { return signal_; }
  size_t Capacity() const { return buffer_.size(); }
  TMxQueue& ReplyQueue() { return replyQueue_; }

 private:
  [[noreturn]] void Fail(const char* operation, const std::string& reason) const;
  bool AtEnd() const { return cursorIndex_ >= count_; }
  // Size and first byte of the record under the cursor.
  size_t RecordSize() const;
  uint8_t* RecordBytes() { return buffer_.data() + cursor_ + 2; }
  void Rewind();
  void Advance();
  void Work(TMxTask& task);
  void Decode();

  std::vector<uint8_t> buffer_;  // records: 16-bit length, then the bytes
  size_t used_ = 0;
  size_t count_ = 0;
  size_t cursor_ = 0;  // byte offset of the record under the cursor
  size_t cursorIndex_ = 0;
  bool busy_ = false;
  TMessageWriter writer_;
  TMessageReader reader_;
  TMxQueue replyQueue_;
  TMxSignal signal_;
  TMxTaskPtr task_;
};

// The first non-zero record result from the cursor on (0 when none); the
// cursor ends past the last record.
uint8_t FirstRecordError(TTalkActor& actor);

// Results that say the line itself is gone (not open, not online, the
// write failed), not that the drive refused one request: the rest of a
// batch fails the same way, one record after another.
bool IsLineLost(uint8_t result);
