#include "devices/ExecuteControl.h"

#include <exception>

#include "devices/DeviceMessages.h"
#include "runtime/Exception.h"

TExecuteControl::TExecuteControl(void* waitFor) {
  task_ = MakeTask();
  Init(waitFor);
}

TExecuteControl::TExecuteControl(TMxScheduler& scheduler, void* waitFor) {
  task_ = MakeTask(scheduler);
  Init(waitFor);
}

void TExecuteControl::Init(void* waitFor) {
  task_->OnExecute = [this](TMxTask& task) { Step(task); };
  task_->Start();
  if (waitFor != nullptr)
    Wait(waitFor);
  else
    signal_.SetState(true);
}

TExecuteControl::~TExecuteControl() { task_.reset(); }

void TExecuteControl::Wait(void* object) {
  if (waitObject_ != nullptr) throw Exception(std::string(ClassName()) + ".Wait: already in wait state");
  if (object == nullptr) throw Exception(std::string(ClassName()) + ".Wait: need a valid object reference");
  waitObject_ = object;
}

void TExecuteControl::Continue(void* object) {
  if (waitObject_ == nullptr) throw Exception(std::string(ClassName()) + ".Continue: not in wait state");
  if (object != waitObject_) throw Exception(std::string(ClassName()) + ".Continue: waiting object missmatch");
  waitObject_ = nullptr;
  signal_.SetState(true);
}

void TExecuteControl::Execute(void* object) {
  if (state_ != esIdle) throw Exception(std::string(ClassName()) + ".Execute: not in idle state");
  if (waitObject_ != nullptr) Continue(object);
  state_ = esExecuting;
  KeepExecuting = false;
  signal_.SetState(true);
}

void TExecuteControl::Step(TMxTask& task) {
  // The first step only parks the task on the signal: a control made to wait
  // does nothing at all until it is continued.
  if (!parked_) {
    parked_ = true;
  } else if (state_ == esIdle) {
    if (OnIdle) OnIdle(*this, Arg);
    // Idle work is done once per wake-up: a control left signalled here would
    // keep the main scheduler busy for ever.
    if (state_ == esIdle) signal_.SetState(false);
  } else {
    try {
      if (OnExecute) OnExecute(*this, Arg);
    } catch (const std::exception& e) {
      // The operation is over; the control stays usable for the next one.
      devices::ShowMessage(e.what());
      KeepExecuting = false;
      waitObject_ = nullptr;
    }
    if (waitObject_ != nullptr) signal_.SetState(false);
    if (!KeepExecuting) state_ = esIdle;
  }
  task.WaitFor(signal_, kMxInfinite);
}
