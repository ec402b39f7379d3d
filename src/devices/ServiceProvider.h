#pragma once
// Serialised access to a device service's data. The service owns a provider;
// parties that need the data for a while connect a client and request a turn,
// parties that only want something done post a job. The provider's task (on
// the main scheduler) runs one turn or one job at a time and, after every
// change of the data (BeginUpdate/EndOfUpdate), tells every connected client,
// before it serves the next request.
//
// A turn: Request; Serve is called every scheduler turn while the client has
// it. A client that works synchronously does its work in Serve and calls
// Release. One that works from another task calls Wait (the provider parks)
// and later Continue or Release from there.
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "runtime/MxTaskControl.h"
#include "runtime/MxTimer.h"

class TServiceProvider;
class TServiceClientPool;

// What clients and jobs share: the provider they belong to and whether a
// request or job of theirs is queued or being served.
class TServiceItem {
 public:
  TServiceItem() = default;
  virtual ~TServiceItem() = default;
  TServiceItem(const TServiceItem&) = delete;
  TServiceItem& operator=(const TServiceItem&) = delete;

  virtual const char* ClassName() const = 0;
  TServiceProvider* Provider() const { return provider_; }
  bool Pending() const { return pending_; }

 protected:
  friend class TServiceProvider;
  TServiceProvider* provider_ = nullptr;
  bool pending_ = false;
};

class TServiceClient : public TServiceItem {
 public:
  using Callback = std::function<void(TServiceClient& client)>;

  TServiceClient() = default;
  // Disconnects (releasing a pending turn first).
  ~TServiceClient() override;
  const char* ClassName() const override { return "TServiceClient"; }

  // Raises "%s.Connect: client already connected".
  void Connect(TServiceProvider& provider);
  // Releases a pending turn first; nothing when not connected.
  void Disconnect();
  bool IsConnected() const { return provider_ != nullptr; }

  // Each raises "%s.<operation>: client isn't connected" when not connected.
  void Request();
  void Wait(int32_t milliseconds);
  void Continue();
  // Ends the turn or drops the queued request. A pooled client goes back to
  // its pool: its holder must not use it afterwards.
  void Release();
  void UpdateRequest();

  // Both call a copy of their callback: a pooled client released inside it
  // has its callbacks cleared by the pool while the call is still running.
  virtual void Update();
  virtual void Serve();

  TServiceClientPool* Pool() const { return pool_; }

  Callback OnUpdate;  // the provider's update broadcast
  Callback OnServe;   // called while the client has the turn
  std::function<void(void* sender)> OnNotify;  // progress reports to the client that has the turn

 private:
  friend class TServiceClientPool;
  void CheckConnected(const char* operation) const;
  TServiceClientPool* pool_ = nullptr;
};

class TServiceJob : public TServiceItem {
 public:
  // Set freeIt to false to keep the job after it has run.
  using ExecuteCallback = std::function<void(TServiceJob& job, bool& freeIt)>;

  TServiceJob() = default;
  TServiceJob(int32_t code, std::string text) : Code(code), Text(std::move(text)) {}
  const char* ClassName() const override { return "TServiceJob"; }

  // The provider takes the job: a job posted must live on the heap (new),
  // since the provider frees it after it has run unless it is kept.
  void Post(TServiceProvider& provider);
  virtual void Execute(bool& freeIt) { if (OnExecute) OnExecute(*this, freeIt); }

  ExecuteCallback OnExecute;
  // Who posted the job hears of its failure (the handler's or Execute's
  // exception text) here, instead of the program-wide message box: a
  // window that asked for it shows the text itself.
  std::function<void(const std::string& text)> OnError;
  int32_t Code = 0;   // what the job asks for; the handling service says what it means
  std::string Text;
};

class TServiceProvider {
 public:
  enum TState : uint8_t { psIdle = 0, psJob = 1, psServing = 2, psClientWaiting = 3, psUpdate = 4 };
  using JobHandler = std::function<void(TServiceJob& job, bool& handled)>;

  // owner: the service (the provider itself when none). The task runs on
  // scheduler, by default the main scheduler.
  explicit TServiceProvider(void* owner = nullptr);
  TServiceProvider(TMxScheduler& scheduler, void* owner = nullptr);
  // Stops the timer and the task, disconnects every client and frees the
  // jobs still queued.
  virtual ~TServiceProvider();
  TServiceProvider(const TServiceProvider&) = delete;
  TServiceProvider& operator=(const TServiceProvider&) = delete;

  virtual const char* ClassName() const { return "TServiceProvider"; }

  void ClientConnect(TServiceClient& client);
  void ClientDisconnect(TServiceClient& client);
  void ClientRequest(TServiceClient& client);
  void JobExecute(TServiceJob& job);
  // Parks the provider until Continue, Release or the timeout (kMxInfinite:
  // no timeout).
  void ClientWait(TServiceClient& client, int32_t milliseconds);
  void ClientContinue(TServiceClient& client);
  void ClientRelease(TServiceClient& client);
  void ClientUpdateRequest(TServiceClient& client);

  void BeginUpdate();
  void EndOfUpdate();
  void NotifyCurrentClient(void* sender);
  void DisconnectAll();

  uint8_t State() const { return state_.load(std::memory_order_acquire); }
  void* Owner() const { return owner_; }
  TServiceClient* CurrentClient() const { return currentClient_; }
  TServiceJob* CurrentJob() const { return currentJob_; }
  bool UpdatePending() const { return updatePending_; }
  int32_t UpdateCount() const { return updateCount_; }
  const std::vector<TServiceClient*>& Clients() const { return clients_; }
  const std::deque<TServiceItem*>& Requests() const { return requests_; }
  bool IsConnected(const TServiceClient& client) const;
  TMxTask& Task() const { return *task_; }

  std::function<void(TServiceProvider& provider)> OnUpdate;  // after every client has been updated
  JobHandler OnJob;                                          // the owner's job handler

 private:
  void Step(TMxTask& task);
  void IdleStep();
  void JobStep();
  void ServeStep();
  void UpdateStep();
  void Timeout();
  bool Queued(const TServiceItem& item) const;
  void Report(const std::exception& e) const;
  void Report(const TServiceJob& job, const std::exception& e) const;
  void Raise(const char* operation, const char* reason) const;

  void* owner_;
  std::vector<TServiceClient*> clients_;
  std::deque<TServiceItem*> requests_;
  std::atomic<uint8_t> state_{psIdle};
  TServiceClient* currentClient_ = nullptr;
  TServiceJob* currentJob_ = nullptr;
  bool updatePending_ = false;
  int32_t updateCount_ = 0;
  // The timer thread may end a client's wait only for the arming made for
  // that wait: a late firing of an earlier one is ignored.
  std::mutex waitLock_;
  uint64_t waitArming_ = 0;
  TMxSignal signal_;
  TMxTimer timer_;
  TMxTaskPtr task_;
};
