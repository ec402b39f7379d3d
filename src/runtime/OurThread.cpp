#include "runtime/OurThread.h"

#include <cstdlib>

#include "platform/Threads.h"

TOurThread::~TOurThread() {
  // A joinable std::thread would terminate the process here; a subclass that
  // forgot Stop() is a programming error worth failing loudly on.
  if (thread_.joinable()) std::abort();
}

void TOurThread::Start(bool lowerPriority) {
  stop_.store(false);
  thread_ = std::thread([this, lowerPriority] {
    id_.store(std::this_thread::get_id());
    platform::SetCurrentThreadName(name_);
    if (lowerPriority) platform::LowerCurrentThreadPriority();
    Run();
  });
}

void TOurThread::Stop() {
  if (!thread_.joinable()) return;
  stop_.store(true, std::memory_order_release);
  Wake();
  thread_.join();
  id_.store(std::thread::id{});
}
