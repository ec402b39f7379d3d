/*
 * Runs a queue of client turns and jobs on one task. Clients and jobs enter requests_ through
 * Request and Post, and each wake of the task runs Step, which acts on state_: idle picks the next
 * item, a job runs once and is normally freed, a serving client gets Serve on every step, and an
 * update pass calls each client's Update. signal_ wakes the task whenever something changes and is
 * cleared when there is nothing to do. Wait arms timer_ so the timer thread can end a parked turn,
 * and waitLock_ keeps that firing from racing Continue and Release over state_ and waitArming_.
 * Each client call checks its connection and forwards to the matching Client* method of its
 * provider.
 */
#include "devices/ServiceProvider.h"

#include <algorithm>
#include <exception>

#include "devices/DeviceMessages.h"
#include "devices/ServiceClientPool.h"
#include "runtime/Exception.h"

// --- TServiceClient ---------------------------------------------------------

TServiceClient::~TServiceClient() { Disconnect(); }

// Every forwarding client call uses this guard, with the operation's name in the message, e.g.
// "TServiceClient.Wait: client isn't connected"; ClassName is virtual, so a subclass gives its own
// name.
void TServiceClient::CheckConnected(const char* operation) const {
  if (provider_ == nullptr) throw Exception(std::string(ClassName()) + "." + operation + ": client isn't connected");
}

// The provider is asked first, so if it raises, provider_ stays null and the client remains
// unconnected.
void TServiceClient::Connect(TServiceProvider& provider) {
  if (provider_ != nullptr) throw Exception(std::string(ClassName()) + ".Connect: client already connected");
  provider.ClientConnect(*this);
  provider_ = &provider;
}

void TServiceClient::Disconnect() {
  if (provider_ == nullptr) return;
  // A pooled client's Release puts it back into its pool, which disconnects
  // it in turn: then there is nothing left to do here.
  if (pending_) Release();
  if (provider_ == nullptr) return;
  provider_->ClientDisconnect(*this);
  provider_ = nullptr;
}

// pending_ is set only after the provider has queued the request; a second request while one is
// queued raises in ClientRequest and leaves pending_ untouched.
void TServiceClient::Request() {
  CheckConnected("Request");
  provider_->ClientRequest(*this);
  pending_ = true;
}

void TServiceClient::Wait(int32_t milliseconds) {
  CheckConnected("Wait");
  provider_->ClientWait(*this, milliseconds);
}

void TServiceClient::Continue() {
  CheckConnected("Continue");
  provider_->ClientContinue(*this);
}

// This works both for the client holding the turn and for one still waiting in the queue (see
// ClientRelease). The pool gets the client last, after the provider's state and pending_ are
// cleared, because putting it back disconnects it.
void TServiceClient::Release() {
  CheckConnected("Release");
  provider_->ClientRelease(*this);
  pending_ = false;
  if (pool_ != nullptr) pool_->PutServiceClient(*this);
}

// Without an OnUpdate callback nothing happens, so UpdateStep passes such a client over without
// error.
void TServiceClient::Update() {
  if (!OnUpdate) return;
  const Callback update = OnUpdate;
  update(*this);
}

// Without an OnServe callback nothing runs in this step, and the turn stays with the client.
void TServiceClient::Serve() {
  if (!OnServe) return;
  const Callback serve = OnServe;
  serve(*this);
}

void TServiceClient::UpdateRequest() {
  CheckConnected("UpdateRequest");
  provider_->ClientUpdateRequest(*this);
}

// --- TServiceJob ------------------------------------------------------------

void TServiceJob::Post(TServiceProvider& provider) {
  // The job is queued before provider_ and pending_ are set, so a job that is already queued
  // raises in JobExecute and its fields stay as they were.
  provider.JobExecute(*this);
  provider_ = &provider;
  pending_ = true;
}

// --- TServiceProvider -------------------------------------------------------

TServiceProvider::TServiceProvider(void* owner) : owner_(owner != nullptr ? owner : this) {
  // The timer's firing leads to Timeout, and the task's OnExecute is wired before Start so that
  // every step reaches Step.
  timer_.OnTimer = [this] { Timeout(); };
  task_ = MakeTask();
  task_->OnExecute = [this](TMxTask& task) { Step(task); };
  task_->Start();
}

TServiceProvider::TServiceProvider(TMxScheduler& scheduler, void* owner) : owner_(owner != nullptr ? owner : this) {
  timer_.OnTimer = [this] { Timeout(); };
  // Same wiring as the default constructor, but the task is made on the given scheduler.
  task_ = MakeTask(scheduler);
  task_->OnExecute = [this](TMxTask& task) { Step(task); };
  task_->Start();
}

TServiceProvider::~TServiceProvider() {
  // The timer and the task go first, before the queue and the clients they act on are torn down.
  timer_.Stop();
  task_.reset();
  // Jobs were handed over when posted; clients belong to their holders.
  for (TServiceItem* item : requests_) {
    item->pending_ = false;
    if (auto* job = dynamic_cast<TServiceJob*>(item)) {
      job->provider_ = nullptr;
      delete job;
    }
  }
  requests_.clear();
  DisconnectAll();
}

// Every provider error goes through here as "<ClassName>.<operation>: <reason>".
void TServiceProvider::Raise(const char* operation, const char* reason) const {
  throw Exception(std::string(ClassName()) + "." + operation + ": " + reason);
}

bool TServiceProvider::IsConnected(const TServiceClient& client) const {
  return std::find(clients_.begin(), clients_.end(), &client) != clients_.end();
}

// Jobs and clients share requests_, so one linear pointer search covers both.
bool TServiceProvider::Queued(const TServiceItem& item) const {
  return std::find(requests_.begin(), requests_.end(), &item) != requests_.end();
}

void TServiceProvider::ClientConnect(TServiceClient& client) {
  if (IsConnected(client)) Raise("ClientConnect", "client already connected");
  clients_.push_back(&client);
}

// The client is taken off both lists, and if it holds the turn that turn is ended, so the provider
// keeps no pointer to a client that is no longer connected.
void TServiceProvider::ClientDisconnect(TServiceClient& client) {
  clients_.erase(std::remove(clients_.begin(), clients_.end(), &client), clients_.end());
  requests_.erase(std::remove(requests_.begin(), requests_.end(), &client), requests_.end());
  if (currentClient_ == &client) ClientRelease(client);
}

// A client may have at most one request in the queue; the one being served has already left it.
// Setting signal_ wakes the task so an idle step picks the request up.
void TServiceProvider::ClientRequest(TServiceClient& client) {
  if (Queued(client)) Raise("ClientRequest", "request already pending");
  requests_.push_back(&client);
  signal_.SetState(true);
}

void TServiceProvider::JobExecute(TServiceJob& job) {
  if (Queued(job)) Raise("JobExecute", "request already pending");
  requests_.push_back(&job);
  signal_.SetState(true);
}

// Only the turn holder may park, and only while serving. A negative time is clamped to 0, e.g.
// Wait(-5) arms the timer for 0 ms. kMxInfinite stops the timer and zeroes waitArming_, so no
// Timeout can end that wait.
void TServiceProvider::ClientWait(TServiceClient& client, int32_t milliseconds) {
  if (currentClient_ != &client) Raise("ClientWait", "caller isn't the current client");
  if (State() != psServing) Raise("ClientWait", "provider not serving");
  std::lock_guard lock(waitLock_);
  state_ = psClientWaiting;
  if (milliseconds == kMxInfinite) {
    waitArming_ = 0;
    timer_.Stop();
  } else {
    waitArming_ = timer_.Start(static_cast<uint32_t>(std::max(milliseconds, 0)), false);
  }
}

// The state is checked and changed under waitLock_. If a Timeout has already ended the wait,
// state_ is psServing and this call raises "wrong state for this operation".
void TServiceProvider::ClientContinue(TServiceClient& client) {
  if (currentClient_ != &client) Raise("ClientContinue", "client isn't current client");
  {
    std::lock_guard lock(waitLock_);
    if (State() != psClientWaiting) Raise("ClientContinue", "wrong state for this operation");
    state_ = psServing;
    waitArming_ = 0;
  }
  // The timer is stopped outside the lock; a late firing does nothing, because waitArming_ is
  // already 0.
  timer_.Stop();
  signal_.SetState(true);
}

// For the turn holder this ends the turn from either serving or waiting, and wakes the task so it
// goes idle. For any other client it only drops a queued request, if one exists.
void TServiceProvider::ClientRelease(TServiceClient& client) {
  if (currentClient_ == &client) {
    {
      std::lock_guard lock(waitLock_);
      currentClient_ = nullptr;
      state_ = psIdle;
      waitArming_ = 0;
    }
    timer_.Stop();
    signal_.SetState(true);
  } else {
    requests_.erase(std::remove(requests_.begin(), requests_.end(), &client), requests_.end());
  }
}

// This marks an update for the next idle step, which comes after this turn ends. It does not set
// signal_, because releasing the turn does.
void TServiceProvider::ClientUpdateRequest(TServiceClient& client) {
  if (currentClient_ != &client) Raise("ClientUpdateRequest", "client isn't current client");
  updatePending_ = true;
}

// Calls nest, e.g. Begin, Begin, End, End broadcasts once, at the last End. Starting one is
// refused while the update pass itself runs.
void TServiceProvider::BeginUpdate() {
  if (State() == psUpdate) Raise("BeginUpdate", "not allowed during update procedure");
  ++updateCount_;
}

void TServiceProvider::EndOfUpdate() {
  if (updateCount_ == 0) Raise("EndOfUpdate", "missing previous BeginUpdate");
  if (--updateCount_ > 0) return;
  updatePending_ = true;
  signal_.SetState(true);
}

// Only the client holding the turn hears of it; without a current client or its OnNotify, the
// sender is dropped.
void TServiceProvider::NotifyCurrentClient(void* sender) {
  if (currentClient_ != nullptr && currentClient_->OnNotify) currentClient_->OnNotify(sender);
}

// Each pass takes the last client. If its Disconnect did not take it off the list, it is removed
// and unlinked here by hand.
void TServiceProvider::DisconnectAll() {
  while (!clients_.empty()) {
    TServiceClient* client = clients_.back();
    client->Disconnect();
    if (!clients_.empty() && clients_.back() == client) {
      clients_.pop_back();
      client->provider_ = nullptr;
    }
  }
}

// Runs on the timer thread and ends a wait only if the firing belongs to the current arming and
// the provider still waits. E.g. a wait armed as 7 is continued, the next is armed as 8, and a
// late firing of 7 is then ignored.
void TServiceProvider::Timeout() {
  std::lock_guard lock(waitLock_);
  if (waitArming_ == 0 || timer_.FiringArming() != waitArming_ || State() != psClientWaiting) return;
  waitArming_ = 0;
  state_ = psServing;
  signal_.SetState(true);
}

// Default outlet for failures, through the device message function.
void TServiceProvider::Report(const std::exception& e) const { devices::ShowMessage(e.what()); }

// The job's own OnError hears the text first; if that handler throws a std::exception, the general
// report takes it instead.
void TServiceProvider::Report(const TServiceJob& job, const std::exception& e) const {
  if (!job.OnError) return Report(e);
  try {
    job.OnError(e.what());
  } catch (const std::exception& again) {
    Report(again);
  }
}

// --- The provider's task ----------------------------------------------------

void TServiceProvider::Step(TMxTask& task) {
  // One step per wake: the state picks the work, then the task waits on signal_ without a time
  // limit. While a client waits, the signal is cleared, so the task sleeps until Continue, Release
  // or Timeout sets it. An unknown state falls back to idle.
  switch (State()) {
    case psIdle: IdleStep(); break;
    case psJob: JobStep(); break;
    case psServing: ServeStep(); break;
    case psClientWaiting: signal_.SetState(false); break;
    case psUpdate: UpdateStep(); break;
    default: state_ = psIdle; break;
  }
  task.WaitFor(signal_, kMxInfinite);
}

void TServiceProvider::IdleStep() {
  // An update asked for during a turn goes out before the next request.
  if (updatePending_) {
    state_ = psUpdate;
    return;
  }
  // With nothing to do, the signal is cleared so the task sleeps until a request, a job or
  // EndOfUpdate sets it.
  if (requests_.empty()) {
    signal_.SetState(false);
    return;
  }
  TServiceItem* next = requests_.front();
  requests_.pop_front();
  // Items are told apart by their dynamic type: anything that is not a job is served as a client.
  if (auto* job = dynamic_cast<TServiceJob*>(next)) {
    currentJob_ = job;
    state_ = psJob;
  } else {
    currentClient_ = static_cast<TServiceClient*>(next);
    state_ = psServing;
  }
}

// OnJob gets the first say. If it sets handled, Execute is skipped. Otherwise Execute runs with
// freeIt true and may clear it to keep the job. An exception from either is reported, and the job
// is still finished and the provider goes back to idle.
void TServiceProvider::JobStep() {
  TServiceJob* job = currentJob_;
  bool handled = false;
  bool freeIt = false;
  if (OnJob) {
    try {
      OnJob(*job, handled);
    } catch (const std::exception& e) {
      Report(*job, e);
    }
  }
  if (!handled) {
    freeIt = true;
    try {
      job->Execute(freeIt);
    } catch (const std::exception& e) {
      Report(*job, e);
    }
  }
  job->pending_ = false;
  job->provider_ = nullptr;
  currentJob_ = nullptr;
  state_ = psIdle;
  // A handled job is always freed; an executed one is freed only while freeIt is still true.
  if (handled || freeIt) delete job;
}

void TServiceProvider::ServeStep() {
  // The pointer is taken before Serve, because Serve may release the turn and clear
  // currentClient_.
  TServiceClient* client = currentClient_;
  try {
    client->Serve();
  } catch (const std::exception& e) {
    Report(e);
    // Reported once: a client that keeps failing must not hold the turn and
    // repeat its message every turn.
    if (currentClient_ == client && client->provider_ == this) client->Release();
  }
}

void TServiceProvider::UpdateStep() {
  // A snapshot: an Update may disconnect (or free) clients on the way.
  const std::vector<TServiceClient*> snapshot = clients_;
  // Goes in reverse order, last connected first. Each client is checked again, because an earlier
  // Update may have disconnected it.
  for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
    if (!IsConnected(**it)) continue;
    try {
      (*it)->Update();
    } catch (const std::exception& e) {
      Report(e);
    }
  }
  if (OnUpdate) {
    try {
      OnUpdate(*this);
    } catch (const std::exception& e) {
      Report(e);
    }
  }
  // Cleared only after the pass, and the next IdleStep serves requests again.
  updatePending_ = false;
  state_ = psIdle;
}
