#include "talk/ServerActor.h"

#include "app/log/DebugLog.h"
#include "runtime/MxMessage.h"
#include "talk/HexField.h"
#include "talk/PortDriver.h"
#include "talk/TalkDevice.h"
#include "talk/TalkServer.h"

namespace {

enum : uint8_t { kIdle = 0, kFinish = 1, kNext = 2, kSend = 3, kAnswer = 4, kResult = 5, kSync = 6 };
constexpr uint8_t kStatusCommand = 0x03;

}  // namespace

TServerActor::TServerActor(TTalkServer& server) : server_(server), task_(MakeTask(server.Scheduler())) {
  task_->OnExecute = [this](TMxTask& task) { Step(task); };
  task_->Start();
}

TServerActor::~TServerActor() {
  task_.reset();
  reader_.ReleaseMessage();
  if (TMxMessage* reply = writer_.Message()) MxReleaseMessage(reply);
}

void TServerActor::Step(TMxTask& task) {
  switch (state_) {
    case kIdle:
      TakeRequest(task);
      break;
    case kNext:
      NextTransaction(task);
      break;
    case kSend:
      SendTransaction(task);
      break;
    case kAnswer:
      TakeAnswer(task);
      break;
    case kResult:
      WriteResult(task);
      break;
    case kSync:
      TakeSyncAnswer(task);
      break;
    case kFinish:
      Finish();
      break;
  }
}

void TServerActor::TakeRequest(TMxTask& task) {
  TMxMessage* request = server_.TransactionQueue().GetMessage();
  if (request == nullptr) {
    task.WaitFor(server_.TransactionQueue(), kMxInfinite);
    return;
  }
  reader_.SetMessage(request);
  TMxMessage* reply = writer_.NewMessage();
  reply->SetReplyAddress(*request);
  state_ = kNext;
}

// One line: id, handle, n, n bytes, all hexadecimal. False for a line that
// does not hold that; the result is then 0xBF.
bool TServerActor::ParseLine(const std::string& idToken) {
  uint32_t id = 0, n = 0;
  if (!ParseHex(idToken, id)) return false;
  if (!ParseHex(reader_.GetParameter(), deviceHandle_)) return false;
  if (!ParseHex(reader_.GetParameter(), n) || n == 0 || n > 255) return false;
  frame_.clear();
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t byte = 0;
    if (!ParseHex(reader_.GetParameter(), byte) || byte > 0xFF) return false;
    frame_.push_back(static_cast<char>(byte));
  }
  return true;
}

void TServerActor::NextTransaction(TMxTask& task) {
  const std::string idToken = reader_.GetCommand();
  uint32_t id = 0;
  if (idToken.empty() || (ParseHex(idToken, id) && id == 0)) {
    state_ = kFinish;
    return;
  }
  txId_ = idToken;
  result_ = 0;
  if (!ParseLine(idToken)) {
    result_ = kBadTransaction;
    state_ = kResult;
    return;
  }
  if (held_ != nullptr) {
    result_ = kBadTransaction;
    state_ = kResult;
    return;
  }
  TTalkDevice* device = server_.Devices().Find(deviceHandle_);
  if (device == nullptr || device->Closed) {
    result_ = kNoDevice;
    state_ = kResult;
    return;
  }
  held_ = device;
  ++held_->Users;
  task.WaitFor(held_->Lock, kMxInfinite);
  state_ = kSend;
}

void TServerActor::SendTransaction(TMxTask& task) {
  lockOwned_ = held_->Lock.IsOwner(task);
  if (!lockOwned_ || held_->Closed) {
    result_ = lockOwned_ ? kNoDevice : kBadTransaction;
    state_ = kResult;
    return;
  }
  // Frames already received (a copy of the previous answer, say) go to the
  // device first, where nobody awaits them: a sleep of 0 lets the delivery
  // task, which runs below the workers, take its turn.
  if (held_->Attached() && held_->PortDriver()->ReceivePending()) {
    task.Sleep(0);
    return;
  }
  DrainAnswers();  // nothing left over may pass for this answer
  const bool sync = held_->OutOfStep;
  const std::string request = sync ? std::string{static_cast<char>(kStatusCommand), '\0'} : frame_;
  try {
    held_->AssignCurrentService(static_cast<uint8_t>(request[0]), &answerQueue_);
    serviceAssigned_ = true;
  } catch (const std::exception& e) {
    DebugError(e.what());
    result_ = kBadTransaction;
    state_ = kResult;
    return;
  }
  result_ = held_->SendRequest(task, request);
  if (result_ != 0) {
    state_ = kResult;
    return;
  }
  task.WaitFor(answerQueue_, static_cast<int32_t>(server_.AnswerTimeout()));
  state_ = sync ? kSync : kAnswer;
}

// The status answer marks the point where the drive is in step again; what
// came before it went to the client as notifications.
void TServerActor::TakeSyncAnswer(TMxTask&) {
  TMxMessage* answer = answerQueue_.GetMessage();
  const bool answered = answer != nullptr;
  if (answer != nullptr) MxPutMessage(answer);
  held_->ReleaseCurrentService(&answerQueue_);
  serviceAssigned_ = false;
  DrainAnswers();
  if (!answered) {  // still silent: the transaction is not sent at all
    result_ = kNoAnswer;
    state_ = kResult;
    return;
  }
  held_->OutOfStep = false;
  state_ = kSend;
}

void TServerActor::TakeAnswer(TMxTask& task) {
  TMxMessage* answer = answerQueue_.GetMessage();
  if (answer == nullptr) {
    held_->OutOfStep = true;
    frame_.clear();
  } else {
    frame_ = answer->GetString();
    MxPutMessage(answer);
  }
  // A frame holding only the command byte carries no status: no answer.
  if (frame_.size() < 2) {
    result_ = kNoAnswer;
    state_ = kResult;
    return;
  }
  result_ = static_cast<uint8_t>(frame_[1]);
  if (result_ == 0x01) {  // pending: the drive gets longer for the final answer
    task.WaitFor(answerQueue_, static_cast<int32_t>(server_.PendingTimeout()));
    return;
  }
  state_ = kResult;
}

void TServerActor::WriteResult(TMxTask& task) {
  writer_.PutCommand(txId_);
  writer_.PutParameter(Hex(result_));
  if (result_ == 0) {
    writer_.PutParameter(Hex(static_cast<uint32_t>(frame_.size())));
    for (const char c : frame_) writer_.PutParameter(Hex(static_cast<uint8_t>(c)));
  }
  if (held_ != nullptr) {
    if (serviceAssigned_) held_->ReleaseCurrentService(&answerQueue_);
    serviceAssigned_ = false;
    DrainAnswers();
    if (lockOwned_) held_->Lock.Release(task);
    lockOwned_ = false;
    --held_->Users;
    server_.DeviceLetGo(held_);
    held_ = nullptr;
  }
  state_ = kNext;
}

void TServerActor::Finish() {
  reader_.ReleaseMessage();
  TMxMessage* reply = writer_.Message();
  writer_.SetMessage(nullptr);
  state_ = kIdle;
  if (reply == nullptr) return;
  try {
    server_.TransactionQueue().SendMessage(reply);
  } catch (const std::exception& e) {
    DebugError(std::string("TalkServer: transaction reply not delivered: ") + e.what());
  }
}

void TServerActor::DrainAnswers() {
  while (TMxMessage* stale = answerQueue_.GetMessage()) MxPutMessage(stale);
}
