#pragma once
// A named worker thread of the runtime (timer queue, threaded schedulers,
// thread managers). Subclasses implement Run(), which loops until
// StopRequested(), and Wake(), which gets Run() out of whatever it blocks in.
// Stop() is the only way a thread ends: no thread is left joinable at exit.
#include <atomic>
#include <string>
#include <thread>

class TOurThread {
 public:
  explicit TOurThread(std::string name) : name_(std::move(name)) {}
  virtual ~TOurThread();  // subclasses must call Stop() in their own destructor
  TOurThread(const TOurThread&) = delete;
  TOurThread& operator=(const TOurThread&) = delete;

  const std::string& Name() const { return name_; }
  void Start(bool lowerPriority = false);
  void Stop();  // idempotent; must not be called from the thread itself
  bool IsCurrentThread() const { return std::this_thread::get_id() == id_.load(); }

 protected:
  virtual void Run() = 0;
  virtual void Wake() = 0;
  bool StopRequested() const { return stop_.load(std::memory_order_acquire); }

 private:
  std::string name_;
  std::thread thread_;
  std::atomic<std::thread::id> id_{};
  std::atomic<bool> stop_{false};
};
