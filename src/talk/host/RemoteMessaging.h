#pragma once
// The program's remote messaging as start-up sets it up: in SERVER mode a
// remote server that shares this process's talk server with its clients,
// in CLIENT mode a remote node through which every talk request of this
// process goes to the SERVER process as domain 22.
//
// A server moves motors for whoever connects, so the configuration's
// "COMMUNICATION" directory may narrow it: "RemoteListen" is the address
// (and optionally ":port") to listen on, default "0.0.0.0:8000", and
// "RemoteClients" the peer addresses let in, separated by spaces or commas,
// default all. DRAVONETH_REMOTE_LISTEN, when set, has the last word over
// "RemoteListen" (as DRAVONETH_PORTMAP has over the port map), so that a CI
// job can run a server on a port of its own.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/install/Subsystem.h"

class TMxRemoteNode;
class TMxRemoteServer;
class TSLDictionary;
class TTalkClient;
class TTalkServer;

class TRemoteMessaging {
 public:
  static constexpr const char* kDefaultPort = "8000";
  static constexpr uint8_t kClientDomain = 22;
  static constexpr const char* kFirstServerDomain = "100";

  TRemoteMessaging(TTalkServer& server, TTalkClient& client);
  ~TRemoteMessaging();
  TRemoteMessaging(const TRemoteMessaging&) = delete;
  TRemoteMessaging& operator=(const TRemoteMessaging&) = delete;

  // "RemoteListen" and "RemoteClients" of the configuration's
  // "COMMUNICATION" directory, then the environment.
  void Configure(TSLDictionary& communication);

  // CLIENT: host is the program's second argument, "host" or "host:port".
  // The talk client addresses the talk server in domain 22 from now on.
  void StartClient(const std::string& host);
  // SERVER: listens; the talk devices a client opened close with its link.
  void StartServer();
  // Ends the network and node threads (shutdown); idempotent.
  void Stop();

  TMxRemoteServer* Server() const { return server_.get(); }
  const std::string& ListenAddress() const { return listen_; }
  const std::vector<std::string>& AllowedClients() const { return allowed_; }

 private:
  TTalkServer& talkServer_;
  TTalkClient& talkClient_;
  std::string listen_ = "0.0.0.0";
  std::vector<std::string> allowed_;
  std::unique_ptr<TMxRemoteNode> node_;
  std::unique_ptr<TMxRemoteServer> server_;
};

// Installed after the talk client; stops before the talk server, so no
// remote request reaches a server that is going.
class TRemoteMessagingSubsystem final : public TSubsystem {
 public:
  TRemoteMessagingSubsystem();
  ~TRemoteMessagingSubsystem() override;
  const char* Name() const override { return "RemoteMessaging"; }
  void Install(TProgramContext& program) override;
  void StopThreads() override;

 private:
  std::unique_ptr<TRemoteMessaging> remote_;
};
