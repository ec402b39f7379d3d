#pragma once
// Idle service clients for parties that need a turn only now and then (a
// view refreshing, a data interface saving). One instance, created by
// start-up; it owns every client it has made, in the pool or out of it, and
// frees them when it goes, so it must outlive the providers they connect to.
// A pooled client comes back by itself when its turn is released.
#include <memory>
#include <vector>

#include "devices/ServiceProvider.h"

class TServiceClientPool {
 public:
  TServiceClientPool() = default;
  ~TServiceClientPool();
  TServiceClientPool(const TServiceClientPool&) = delete;
  TServiceClientPool& operator=(const TServiceClientPool&) = delete;

  const char* ClassName() const { return "TServiceClientPool"; }

  // The last idle client, or a new one.
  TServiceClient& GetServiceClient();
  // Raises "%s.PutServiceClient: client not from this pool" for a client that
  // is not out of this pool. Disconnects it and clears its callbacks.
  void PutServiceClient(TServiceClient& client);
  // A pooled client with onServe, connected to provider, its turn requested.
  TServiceClient& RequestClient(TServiceProvider& provider, TServiceClient::Callback onServe);

  size_t IdleCount() const { return idle_.size(); }
  size_t ClientCount() const { return owned_.size(); }

 private:
  std::vector<std::unique_ptr<TServiceClient>> owned_;
  std::vector<TServiceClient*> idle_;
};

// The program's pool (start-up sets it); nullptr before and after.
TServiceClientPool* ProgramServiceClientPool();
void SetProgramServiceClientPool(TServiceClientPool* pool);
