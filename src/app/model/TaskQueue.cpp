#include "app/model/TaskQueue.h"

#include <exception>

#include "runtime/MxRuntime.h"

TTaskQueue::TTaskQueue(TMxScheduler& scheduler) : task_(MakeTask(scheduler)) {
  task_->OnExecute = [this](TMxTask& task) { Step(task); };
  task_->Start();
}

TTaskQueue::~TTaskQueue() { task_.reset(); }

void TTaskQueue::Enqueue(int argument, Callback callback) {
  items_.push_back({argument, std::move(callback)});
  signal_.SetState(true);
}

void TTaskQueue::Step(TMxTask& task) {
  if (items_.empty()) {
    signal_.SetState(false);
    task.WaitFor(signal_, kMxInfinite);
    return;
  }
  Item item = std::move(items_.front());
  items_.pop_front();
  // A failing call is reported like any task's exception, but it must not
  // stop the queue: every later deferred call of the program depends on it.
  try {
    item.callback(item.argument);
  } catch (const std::exception& e) {
    mxruntime::ReportUnhandledTaskException(e.what());
  }
}
