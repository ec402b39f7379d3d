/*
 * Runs one poll loop that turns client events and source descriptors into OnSignal calls on the
 * manager's thread. Each turn, Run rebuilds the poll set under lock_ from the clients not yet
 * released and waits without a timeout. It then calls OnSignal for each client whose event or
 * source became ready. The change event wakes the loop so it rebuilds after NewThreadClient,
 * SetInterest, Release or Stop. Release and Run meet under signalLock_ through signaling_, and
 * clients are erased only on the manager's thread, after the dispatch turn.
 */
#include "runtime/ThreadManager.h"


#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <thread>

#include "platform/Poll.h"
#include "runtime/Exception.h"
#include "runtime/MxRuntime.h"

void TThreadClient::SetSource(int fd, short interest) {
  sourceFd_.store(fd, std::memory_order_release);
  interest_.store(interest, std::memory_order_release);
  // Setting the event wakes the manager so it polls the new descriptor, and it also leads to an
  // OnSignal call for this client.
  event_.Set();
}

void TThreadClient::SetInterest(short interest) {
  // The manager may sit in poll() with the old set; make it rebuild. Only on
  // a change: an OnSignal that sets the same mask again must not wake itself.
  if (interest_.exchange(interest, std::memory_order_acq_rel) != interest) event_.Set();
}

void TThreadClient::Release() {
  // Kept in a local because, once releaseRequested_ is set, any other wake-up may let the manager
  // free this client before change_ is set below.
  TThreadManager& manager = manager_;
  {
    // Setting the flag under signalLock_ means Run either sees it before marking this client as
    // signaling and skips the client, or has already marked it, and then this waits.
    std::unique_lock lock(manager.signalLock_);
    releaseRequested_.store(true, std::memory_order_release);
    // From inside OnSignal the wait could never end, so it is skipped there.
    if (!manager.IsCurrentThread())
      manager.signalDone_.wait(lock, [&] { return manager.signaling_ != this; });
  }
  // From here the manager may free this client at any moment: nothing of it
  // is touched any more.
  manager.change_.Set();
}

TThreadManager::TThreadManager(std::string name, std::string className)
    : TOurThread(std::move(name)), className_(std::move(className)) {
  Start();
}

// Stop joins the thread while clients_ and change_ still exist; the base destructor would abort on
// a joinable thread.
TThreadManager::~TThreadManager() { Stop(); }

TThreadClient& TThreadManager::NewThreadClient() {
  std::lock_guard lock(lock_);
  // Released clients still count until the manager thread frees them.
  if (clients_.size() >= kMaxClients)
    throw Exception(ClassName() + ".NewThreadClient: maximum of clients reached");
  clients_.push_back(std::unique_ptr<TThreadClient>(new TThreadClient(*this)));
  // Wakes the loop so the new client's event joins the poll set.
  change_.Set();
  return *clients_.back();
}

size_t TThreadManager::ClientCount() const {
  std::lock_guard lock(lock_);
  return clients_.size();
}

void TThreadManager::FreeReleasedClients() {
  std::lock_guard lock(lock_);
  // Walking from the back keeps the indexes not yet visited valid across each erase.
  for (size_t i = clients_.size(); i-- > 0;)
    if (clients_[i]->ReleaseRequested()) clients_.erase(clients_.begin() + static_cast<std::ptrdiff_t>(i));
}

void TThreadManager::Run() {
  // Rebuilt every turn from the client list: at most 33 entries, and no
  // stale descriptor survives a change.
  std::vector<platform::TPollEntry> fds;
  std::vector<TThreadClient*> order;
  std::vector<int> sourceIndex;
  while (!StopRequested()) {
    fds.clear();
    order.clear();
    sourceIndex.clear();
    // Entry 0 is always the change event; each client then adds its event and, when it has a
    // source and a nonzero mask, the source right after it.
    fds.push_back({change_.Fd(), platform::kPollReadable, 0});
    {
      std::lock_guard lock(lock_);
      for (auto& client : clients_) {
        if (client->ReleaseRequested()) continue;
        order.push_back(client.get());
        fds.push_back({client->event_.Fd(), platform::kPollReadable, 0});
        const int source = client->SourceFd();
        const short interest = client->Interest();
        if (source >= 0 && interest != 0) {
          sourceIndex.push_back(static_cast<int>(fds.size()));
          fds.push_back({source, interest, 0});
        } else {
          sourceIndex.push_back(-1);
        }
      }
    }
    const int n = platform::Poll(fds.data(), fds.size(), -1);
    if (n < 0) {
      // A signal interrupted the wait, so poll again; other errors are reported and retried after
      // 10 ms, so a lasting failure does not spin.
      if (errno == EINTR) continue;
      mxruntime::ReportError(std::string("TThreadManager: WaitForMultipleObjects failed: ") + std::strerror(errno));
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    // Clients are freed only on this thread, so the pointers stay valid here.
    size_t entry = 1;
    for (size_t k = 0; k < order.size(); ++k) {
      TThreadClient& client = *order[k];
      const short eventReady = fds[entry].ready;
      const short sourceReady = sourceIndex[k] >= 0 ? fds[static_cast<size_t>(sourceIndex[k])].ready : 0;
      entry += sourceIndex[k] >= 0 ? 2 : 1;
      if (eventReady == 0 && sourceReady == 0) continue;
      // Drained before the call, so a SetEvent made during OnSignal readies the event again and
      // gives another call.
      if (eventReady != 0) client.event_.Drain();
      {
        std::lock_guard lock(signalLock_);
        // Checked again because Release may have come while poll was waiting.
        if (client.ReleaseRequested() || !client.OnSignal) continue;
        signaling_ = &client;
      }
      try {
        // Exceptions are reported, so one failing handler cannot end the thread.
        client.OnSignal(client, sourceReady);
      } catch (const std::exception& e) {
        mxruntime::ReportError(Name() + ": OnSignal failed: " + e.what());
      } catch (...) {
        mxruntime::ReportError(Name() + ": OnSignal failed");
      }
      {
        std::lock_guard lock(signalLock_);
        signaling_ = nullptr;
      }
      // Wakes the Release callers that wait for this call to end.
      signalDone_.notify_all();
    }
    if (fds[0].ready != 0) {
      change_.Drain();
      // Freed only after the dispatch loop, which held raw pointers into clients_.
      FreeReleasedClients();
    }
  }
}
