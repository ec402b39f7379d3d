/*
 * Copies each posted response into a pooled message on a private queue. The task, woken by that
 * queue, takes one message per step and returns it to the pool before calling deliver. It then
 * waits on the queue again.
 */
#include "talk/DriverDelivery.h"

#include "runtime/MxMessage.h"

TDriverDelivery::TDriverDelivery(TMxScheduler& scheduler, std::function<void(std::string_view)> deliver)
    : deliver_(std::move(deliver)), task_(MakeTask(scheduler)) {
  task_->SetPriority(3);
  task_->OnExecute = [this](TMxTask& task) { Step(task); };
  task_->Start();
}

TDriverDelivery::~TDriverDelivery() { task_.reset(); }

void TDriverDelivery::Post(std::string_view response) {
  TMxMessage* message = MxGetMessage();
  message->SetString(response.substr(0, 255));
  queue_.PutMessage(message);
}

void TDriverDelivery::Step(TMxTask& task) {
  if (TMxMessage* message = queue_.GetMessage()) {
    const std::string response = message->GetString();
    MxPutMessage(message);
    deliver_(response);
  }
  task.WaitFor(queue_, kMxInfinite);
}
