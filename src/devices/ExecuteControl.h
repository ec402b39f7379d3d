#pragma once
// Runs a multi-step operation of a data interface on the main scheduler and
// lets it wait for an object (typically the interface itself, waiting for a
// provider turn whose Serve calls Continue with it).
//
// Execute starts the operation: OnExecute is called once per wake-up; an
// operation that needs further steps sets KeepExecuting and advances its own
// step number, and one that must wait calls Wait(object) and returns. When the
// operation ends the control goes idle and calls OnIdle once; an idle control
// that has nothing to wait for sleeps until the next Execute or Continue.
#include <cstdint>
#include <functional>
#include <string>

#include "runtime/MxTaskControl.h"

class TExecuteControl {
 public:
  enum TState : uint8_t { esIdle = 0, esExecuting = 1 };
  using Callback = std::function<void(TExecuteControl& control, void* arg)>;

  // With waitFor the control starts waiting for it; the task runs on the main
  // scheduler unless another is given.
  explicit TExecuteControl(void* waitFor = nullptr);
  TExecuteControl(TMxScheduler& scheduler, void* waitFor = nullptr);
  ~TExecuteControl();
  TExecuteControl(const TExecuteControl&) = delete;
  TExecuteControl& operator=(const TExecuteControl&) = delete;

  const char* ClassName() const { return "TExecuteControl"; }

  // Raises "%s.Wait: already in wait state" or "%s.Wait: need a valid object
  // reference".
  void Wait(void* object);
  // Raises "%s.Continue: not in wait state" or "%s.Continue: waiting object
  // missmatch".
  void Continue(void* object);
  // Raises "%s.Execute: not in idle state"; ends a wait for object first.
  void Execute(void* object = nullptr);
  void Log(const std::string& text) { if (OnText) OnText(text); }

  uint8_t State() const { return state_; }
  void* WaitObject() const { return waitObject_; }
  TMxTask& Task() const { return *task_; }

  Callback OnIdle;
  Callback OnExecute;
  std::function<void(const std::string& text)> OnText;
  void* Arg = nullptr;  // handed to OnIdle and OnExecute
  int32_t Operation = 0;
  void* Item = nullptr;  // the data item of the running operation
  bool KeepExecuting = false;

 private:
  void Init(void* waitFor);
  void Step(TMxTask& task);

  uint8_t state_ = esIdle;
  bool parked_ = false;
  void* waitObject_ = nullptr;
  TMxSignal signal_;
  TMxTaskPtr task_;
};
