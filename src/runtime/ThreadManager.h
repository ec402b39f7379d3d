#pragma once
// A thread that turns events and file descriptors into callbacks: each client
// owns an eventfd (its Event) and optionally one source descriptor (a serial
// port, say) with an interest mask. The manager's thread polls them all and
// calls the client's OnSignal on that thread. At most 16 clients; used by
// "CommPortManager" and "TalkServer".
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/EventFd.h"
#include "runtime/OurThread.h"

class TThreadManager;

class TThreadClient {
 public:
  using SignalHandler = std::function<void(TThreadClient&, short ready)>;

  // Wakes the manager for this client: OnSignal follows on the manager thread.
  void SetEvent() { event_.Set(); }
  // A descriptor whose readiness (platform::TPollFlags) also calls OnSignal; mask 0
  // leaves it out of the poll set. Changing the mask takes effect at once.
  void SetSource(int fd, short interest);
  void SetInterest(short interest);
  short Interest() const { return interest_.load(std::memory_order_acquire); }
  int SourceFd() const { return sourceFd_.load(std::memory_order_acquire); }
  // Hands the client back; the manager frees it on its thread. The caller
  // must not use it afterwards, and its OnSignal is not called again: a call
  // in progress on the manager's thread has returned when Release returns
  // (unless Release is called from inside it), so the owner may go.
  void Release();
  bool ReleaseRequested() const { return releaseRequested_.load(std::memory_order_acquire); }
  TThreadManager& Manager() const { return manager_; }

  SignalHandler OnSignal;  // assign before the first SetEvent/SetSource

 private:
  friend class TThreadManager;
  explicit TThreadClient(TThreadManager& manager) : manager_(manager) {}
  TThreadManager& manager_;
  platform::EventFd event_;
  std::atomic<int> sourceFd_{-1};
  std::atomic<short> interest_{0};
  std::atomic<bool> releaseRequested_{false};
};

class TThreadManager : public TOurThread {
 public:
  static constexpr size_t kMaxClients = 16;

  // Starts the thread. className names the manager in its error texts.
  explicit TThreadManager(std::string name, std::string className = "TThreadManager");
  ~TThreadManager() override;

  // Raises "<ClassName>.NewThreadClient: maximum of clients reached".
  TThreadClient& NewThreadClient();
  size_t ClientCount() const;
  const std::string& ClassName() const { return className_; }

 protected:
  void Run() override;
  void Wake() override { change_.Set(); }

 private:
  friend class TThreadClient;
  void FreeReleasedClients();

  const std::string className_;
  // The client whose OnSignal runs now; Release waits until it is not this.
  std::mutex signalLock_;
  std::condition_variable signalDone_;
  TThreadClient* signaling_ = nullptr;
  mutable std::mutex lock_;
  std::vector<std::unique_ptr<TThreadClient>> clients_;
  platform::EventFd change_;
};
