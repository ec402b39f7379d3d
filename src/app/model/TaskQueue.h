#pragma once
// Deferred calls: each queued call runs in a step of its own on the main
// scheduler, in order, outside the caller's stack. The main form's start
// actions and the windows' "do it after this event" calls go through here.
#include <deque>
#include <functional>

#include "runtime/MxTaskControl.h"

class TTaskQueue {
 public:
  using Callback = std::function<void(int)>;

  explicit TTaskQueue(TMxScheduler& scheduler);
  ~TTaskQueue();

  void Enqueue(int argument, Callback callback);
  size_t Count() const { return items_.size(); }
  TMxTask& Task() { return *task_; }

 private:
  void Step(TMxTask& task);

  struct Item {
    int argument;
    Callback callback;
  };
  std::deque<Item> items_;
  TMxSignal signal_;
  TMxTaskPtr task_;
};
