/*
 * Queues drive jobs for a client in a ring and runs them one at a time through the talk actor.
 * Each public call fills a slot through Queue, StartTop sends the head job, and Completed hands
 * its result to the job's callback, drops the head and starts the next. busy_ keeps a second job
 * from being sent while one is out. The shared alive_ flag lets a late talk callback find the
 * actor gone and do nothing.
 */
#include "devices/DeviceActor.h"

#include <exception>

#include "devices/DeviceMessages.h"
#include "runtime/Exception.h"

// --- TClientJobQueue --------------------------------------------------------

TClientJobQueue::TClientJobQueue(size_t records) : jobs_(records < 2 ? 2 : records) {}

// Clears and hands out the slot at tail_ without moving tail_; Insert then commits it. A throw
// between the two leaves the queue as it was.
TClientJob& TClientJobQueue::GetNewJob() {
  if (Full()) throw Exception("TClientJobQueue.GetNewJob: FULL");
  jobs_[tail_] = TClientJob{};
  return jobs_[tail_];
}

void TClientJobQueue::Insert() {
  if (Full()) throw Exception("TClientJobQueue.Insert: FULL");
  tail_ = Next(tail_);
}

TClientJob& TClientJobQueue::GetTopJob() {
  if (Empty()) throw Exception("TClientJobQueue.GetTopJob: EMPTY");
  return jobs_[head_];
}

void TClientJobQueue::DeleteHead() {
  if (Empty()) throw Exception("TClientJobQueue.DeleteHead: EMPTY");
  // Resetting the slot releases the finished job's callback and strings now, not when the slot is
  // reused.
  jobs_[head_] = TClientJob{};
  head_ = Next(head_);
}

// --- TDeviceActor -----------------------------------------------------------

namespace {

struct TKindInfo {
  IDeviceActorTalk::TPattern pattern;
  uint8_t command;
};

// Maps each job kind to a talk pattern and command code. Any kind not listed, jkWriteFlashWord
// included, takes the last entry.
TKindInfo KindInfo(uint8_t kind) {
  switch (kind) {
    case TDeviceActor::jkStartProgram: return {IDeviceActorTalk::tpAddrAction, 32};
    case TDeviceActor::jkStopProgram: return {IDeviceActorTalk::tpSimple, 33};
    case TDeviceActor::jkResetDevice: return {IDeviceActorTalk::tpSimple, 34};
    case TDeviceActor::jkEraseFlash: return {IDeviceActorTalk::tpAddrAction, 35};
    case TDeviceActor::jkReadWord: return {IDeviceActorTalk::tpGetWord, 16};
    case TDeviceActor::jkWriteWord: return {IDeviceActorTalk::tpSetWord, 17};
    default: return {IDeviceActorTalk::tpSetWord, 18};
  }
}

}  // namespace

TDeviceActor::TDeviceActor(size_t capacity, IDeviceActorTalk& talk)
    : jobs_(capacity + 1), talk_(talk), alive_(std::make_shared<bool>(true)) {}

// A talk callback that arrives later finds the flag false, or the pointer expired, and does
// nothing.
TDeviceActor::~TDeviceActor() { *alive_ = false; }

void TDeviceActor::StartProgram(const std::string& address, void* owner, int64_t value, TClientJob::Callback done) {
  Queue(jkStartProgram, address, {}, owner, value, std::move(done));
}
void TDeviceActor::StopProgram(void* owner, int64_t value, TClientJob::Callback done) {
  Queue(jkStopProgram, {}, {}, owner, value, std::move(done));
}
void TDeviceActor::ResetDevice(void* owner, int64_t value, TClientJob::Callback done) {
  Queue(jkResetDevice, {}, {}, owner, value, std::move(done));
}
void TDeviceActor::EraseFlash(const std::string& address, void* owner, int64_t value, TClientJob::Callback done) {
  Queue(jkEraseFlash, address, {}, owner, value, std::move(done));
}
void TDeviceActor::ReadWord(const std::string& address, void* owner, int64_t value, TClientJob::Callback done) {
  Queue(jkReadWord, address, {}, owner, value, std::move(done));
}
void TDeviceActor::WriteWord(const std::string& address, const std::string& word, void* owner, int64_t value,
                             TClientJob::Callback done) {
  Queue(jkWriteWord, address, word, owner, value, std::move(done));
}
void TDeviceActor::WriteFlashWord(const std::string& address, const std::string& word, void* owner, int64_t value,
                                  TClientJob::Callback done) {
  Queue(jkWriteFlashWord, address, word, owner, value, std::move(done));
}

void TDeviceActor::Queue(uint8_t kind, const std::string& address, const std::string& word, void* owner,
                         int64_t value, TClientJob::Callback done) {
  // If the ring is full, GetNewJob throws to the caller and nothing is queued.
  TClientJob& job = jobs_.GetNewJob();
  job.Kind = kind;
  job.Address = address;
  job.Value = word;
  job.Owner = owner;
  job.CallerValue = value;
  job.OnDone = std::move(done);
  jobs_.Insert();
  // While a job is out, the new one only waits; Completed starts it.
  if (!busy_) StartTop();
}

void TDeviceActor::StartTop() {
  // Loops only past jobs the talk actor refuses. The first accepted job returns with busy_ set,
  // and the rest wait for Completed.
  while (!jobs_.Empty()) {
    const TClientJob& job = jobs_.GetTopJob();
    const TKindInfo info = KindInfo(job.Kind);
    busy_ = true;
    std::weak_ptr<bool> alive = alive_;
    try {
      // The callback holds only a weak reference to the flag, so it keeps nothing of the actor
      // alive.
      talk_.Run(info.pattern, info.command, job.Address, job.Value, [this, alive](uint8_t result, uint32_t word) {
        const auto living = alive.lock();
        if (living && *living) Completed(result, word);
      });
      return;
    } catch (const std::exception& e) {
      // A job the talk actor refused is reported and dropped; the next one runs.
      busy_ = false;
      devices::ShowMessage(e.what());
      jobs_.DeleteHead();
    }
  }
}

void TDeviceActor::Completed(uint8_t result, uint32_t word) {
  // A completion arriving with an empty queue is ignored.
  if (jobs_.Empty()) return;
  // The callback gets a copy: it may queue further jobs into the ring.
  const TClientJob job = jobs_.GetTopJob();
  try {
    // Only read jobs receive the returned word; other kinds get 0. An exception from the callback
    // is shown, and the job is still removed.
    if (job.OnDone) job.OnDone(job.Owner, result, job.Kind == jkReadWord ? word : 0, job.CallerValue);
  } catch (const std::exception& e) {
    devices::ShowMessage(e.what());
  }
  // The head is removed and busy_ cleared only after the callback. A job the callback queued
  // therefore waits, since busy_ is still true, and StartTop below sends it.
  jobs_.DeleteHead();
  busy_ = false;
  StartTop();
}
