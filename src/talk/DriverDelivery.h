#pragma once
// How a port driver hands what the line brought to the talk server's tasks:
// the receive thread posts each response into a private queue, and a task of
// priority 3 on the talk scheduler delivers it to the device's slot, so no
// device code ever runs on the receive thread.
#include <functional>
#include <string_view>

#include "runtime/MxQueue.h"
#include "runtime/MxTask.h"

class TDriverDelivery {
 public:
  // deliver runs on the scheduler's thread, once per posted response.
  TDriverDelivery(TMxScheduler& scheduler, std::function<void(std::string_view)> deliver);
  ~TDriverDelivery();
  TDriverDelivery(const TDriverDelivery&) = delete;
  TDriverDelivery& operator=(const TDriverDelivery&) = delete;

  // Any thread; at most 255 bytes are kept.
  void Post(std::string_view response);
  bool Pending() const { return queue_.Count() > 0; }

 private:
  void Step(TMxTask& task);
  std::function<void(std::string_view)> deliver_;
  TMxQueue queue_;
  TMxTaskPtr task_;
};
