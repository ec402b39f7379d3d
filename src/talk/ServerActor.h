#pragma once
// One of the talk server's ten workers. It takes a transaction message from
// the server's queue, runs its transactions one after another on the
// addressed drives (lock the device, send, wait for the answer, extend the
// wait while the drive reports pending) and answers with one message of
// result lines. Every line gets a result, malformed ones included, and
// whatever a transaction took (device lock, awaited answer) is released on
// every path, so a bad message can neither stop a worker nor block a drive.
//
// A drive that missed the answer time may still answer later, and it answers
// in order: that late answer would arrive while the next request waits and
// pass for its answer. So after a missing answer the device is out of step,
// and its next transaction first asks for the status word (0x03) and lets
// every frame before that answer go by as a notification.
#include <cstdint>
#include <string>

#include "runtime/MessageText.h"
#include "runtime/MxQueue.h"
#include "runtime/MxTask.h"

class TTalkServer;
class TTalkDevice;

class TServerActor {
 public:
  static constexpr uint8_t kBadTransaction = 0xBF;
  static constexpr uint8_t kNoDevice = 0xB0;
  static constexpr uint8_t kNoAnswer = 0xB2;

  explicit TServerActor(TTalkServer& server);
  ~TServerActor();
  TServerActor(const TServerActor&) = delete;
  TServerActor& operator=(const TServerActor&) = delete;

 private:
  void Step(TMxTask& task);
  void TakeRequest(TMxTask& task);
  void NextTransaction(TMxTask& task);
  void SendTransaction(TMxTask& task);
  void TakeAnswer(TMxTask& task);
  void TakeSyncAnswer(TMxTask& task);
  void WriteResult(TMxTask& task);
  void Finish();
  bool ParseLine(const std::string& idToken);
  void DrainAnswers();

  TTalkServer& server_;
  uint8_t state_ = 0;
  TMessageReader reader_;
  TMessageWriter writer_;
  TMxQueue answerQueue_;  // private: never logged on
  TTalkDevice* held_ = nullptr;
  bool lockOwned_ = false;
  bool serviceAssigned_ = false;
  std::string txId_;
  uint32_t deviceHandle_ = 0;
  uint8_t result_ = 0;
  std::string frame_;
  TMxTaskPtr task_;
};
