/*
 * Lends service clients, reusing idle ones before making new ones; the pool owns each client it
 * makes and marks a lent one by pointing its pool_ at itself.
 */
#include "devices/ServiceClientPool.h"

#include "runtime/Exception.h"

namespace {
TServiceClientPool* g_program = nullptr;
}  // namespace

TServiceClientPool* ProgramServiceClientPool() { return g_program; }
void SetProgramServiceClientPool(TServiceClientPool* pool) { g_program = pool; }

TServiceClientPool::~TServiceClientPool() {
  if (g_program == this) g_program = nullptr;
  idle_.clear();
  for (auto& client : owned_) client->pool_ = nullptr;
  owned_.clear();
}

TServiceClient& TServiceClientPool::GetServiceClient() {
  TServiceClient* client = nullptr;
  if (!idle_.empty()) {
    // Idle clients are reused last-in, first-out.
    client = idle_.back();
    idle_.pop_back();
  } else {
    owned_.push_back(std::make_unique<TServiceClient>());
    client = owned_.back().get();
  }
  client->pool_ = this;
  return *client;
}

void TServiceClientPool::PutServiceClient(TServiceClient& client) {
  if (client.pool_ != this)
    throw Exception(std::string(ClassName()) + ".PutServiceClient: client not from this pool");
  // Cleared before the client goes idle, so a reused client starts disconnected with no callbacks.
  client.pool_ = nullptr;
  client.Disconnect();
  client.OnUpdate = nullptr;
  client.OnServe = nullptr;
  client.OnNotify = nullptr;
  idle_.push_back(&client);
}

TServiceClient& TServiceClientPool::RequestClient(TServiceProvider& provider, TServiceClient::Callback onServe) {
  TServiceClient& client = GetServiceClient();
  try {
    client.OnServe = std::move(onServe);
    client.Connect(provider);
    client.Request();
  } catch (...) {
    PutServiceClient(client);
    throw;
  }
  return client;
}
