#pragma once
// Single drive commands run one after another for a test window: start, stop
// and reset the drive's program, erase flash, read and write words. Each
// request becomes a job in a fixed ring and starts at once when the talk
// actor is free; each completion calls the job's callback and starts the next.
//
// The talk actor comes from the talk client (the talk service's patterns);
// the actor reaches it through IDeviceActorTalk.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// What the device actor needs of one talk actor.
class IDeviceActorTalk {
 public:
  enum TPattern : uint8_t { tpAddrAction, tpSimple, tpGetWord, tpSetWord };
  using Completion = std::function<void(uint8_t result, uint32_t word)>;
  virtual ~IDeviceActorTalk() = default;
  // Clears the actor, adds one record through the talk service's pattern of
  // that kind with command and the texts, and executes it; done is called on
  // the main scheduler with the result code and, for the get-word pattern, the
  // word read.
  virtual void Run(TPattern pattern, uint8_t command, const std::string& address, const std::string& value,
                   Completion done) = 0;
};

// One queued request. The callback gets the owner, the talk actor's result
// code, the word read (read-word jobs; 0 otherwise) and the caller's value.
struct TClientJob {
  using Callback = std::function<void(void* owner, uint8_t result, uint32_t word, int64_t value)>;
  uint8_t Kind = 0;  // 1..7, see TDeviceActor
  std::string Address;
  std::string Value;
  void* Owner = nullptr;
  int64_t CallerValue = 0;
  Callback OnDone;
};

// A ring of Capacity job records; one place stays free, so a ring made for n
// jobs has n + 1 records.
class TClientJobQueue {
 public:
  explicit TClientJobQueue(size_t records);

  // The record at the tail to fill; "TClientJobQueue.GetNewJob: FULL".
  TClientJob& GetNewJob();
  // Makes the record from GetNewJob part of the queue; "TClientJobQueue.Insert: FULL".
  void Insert();
  // "TClientJobQueue.GetTopJob: EMPTY".
  TClientJob& GetTopJob();
  // "TClientJobQueue.DeleteHead: EMPTY".
  void DeleteHead();
  bool Empty() const { return head_ == tail_; }
  bool Full() const { return Next(tail_) == head_; }
  size_t Count() const { return (tail_ + jobs_.size() - head_) % jobs_.size(); }
  size_t Head() const { return head_; }
  size_t Tail() const { return tail_; }

 private:
  size_t Next(size_t index) const { return (index + 1) % jobs_.size(); }
  std::vector<TClientJob> jobs_;
  size_t head_ = 0;
  size_t tail_ = 0;
};

class TDeviceActor {
 public:
  // Job kinds, each with its talk pattern and command.
  enum TKind : uint8_t {
    jkStartProgram = 1,   // address-action, command 32
    jkStopProgram = 2,    // simple, command 33
    jkResetDevice = 3,    // simple, command 34
    jkEraseFlash = 4,     // address-action, command 35
    jkReadWord = 5,       // get-word, command 16
    jkWriteWord = 6,      // set-word, command 17
    jkWriteFlashWord = 7  // set-word, command 18
  };

  // A ring for capacity jobs (capacity + 1 records) over talk.
  TDeviceActor(size_t capacity, IDeviceActorTalk& talk);
  ~TDeviceActor();
  TDeviceActor(const TDeviceActor&) = delete;
  TDeviceActor& operator=(const TDeviceActor&) = delete;

  // Each queues one job and starts it when the actor is free; a full ring
  // raises "TClientJobQueue.GetNewJob: FULL".
  void StartProgram(const std::string& address, void* owner, int64_t value, TClientJob::Callback done);
  void StopProgram(void* owner, int64_t value, TClientJob::Callback done);
  void ResetDevice(void* owner, int64_t value, TClientJob::Callback done);
  void EraseFlash(const std::string& address, void* owner, int64_t value, TClientJob::Callback done);
  void ReadWord(const std::string& address, void* owner, int64_t value, TClientJob::Callback done);
  void WriteWord(const std::string& address, const std::string& word, void* owner, int64_t value,
                 TClientJob::Callback done);
  void WriteFlashWord(const std::string& address, const std::string& word, void* owner, int64_t value,
                      TClientJob::Callback done);

  bool Busy() const { return busy_; }
  const TClientJobQueue& Jobs() const { return jobs_; }

 private:
  void Queue(uint8_t kind, const std::string& address, const std::string& word, void* owner, int64_t value,
             TClientJob::Callback done);
  void StartTop();
  void Completed(uint8_t result, uint32_t word);

  TClientJobQueue jobs_;
  IDeviceActorTalk& talk_;
  bool busy_ = false;
  // Cleared by the destructor: a completion arriving later finds no actor.
  std::shared_ptr<bool> alive_;
};
