/*
 * Sets up the process's remote messaging from configuration. Configure reads the listen address
 * and the allowed peers. StartClient then connects a remote node and points the talk client at it,
 * or StartServer listens and closes a closed domain's talk devices. The subsystem creates the
 * object at install, configures it and provides it to the program. Stop, called from the
 * destructor or StopThreads, drops both server and node.
 */
#include "talk/host/RemoteMessaging.h"

#include <cstdlib>

#include "app/log/DebugLog.h"
#include "app/registry/ProgramRegistry.h"
#include "platform/TcpSocket.h"
#include "runtime/Exception.h"
#include "runtime/MxRemoteNode.h"
#include "runtime/MxRemoteServer.h"
#include "script/SLDictionary.h"
#include "talk/LostLinkAnswer.h"
#include "talk/TalkClient.h"
#include "talk/TalkServer.h"

TRemoteMessaging::TRemoteMessaging(TTalkServer& server, TTalkClient& client)
    : talkServer_(server), talkClient_(client) {}

TRemoteMessaging::~TRemoteMessaging() { Stop(); }

void TRemoteMessaging::Configure(TSLDictionary& communication) {
  if (communication.NameExists("RemoteListen")) listen_ = communication.GetStringWithName("RemoteListen");
  // Only a non-empty environment value overrides the configured one.
  if (const char* env = std::getenv("DRAVONETH_REMOTE_LISTEN"); env != nullptr && *env != '\0') listen_ = env;
  allowed_.clear();
  if (communication.NameExists("RemoteClients")) {
    const std::string text = communication.GetStringWithName("RemoteClients");
    size_t at = 0;
    // Items are split at spaces, commas, semicolons or tabs, and the empty items between adjacent
    // separators are skipped. For example, "a, b" yields "a" and "b".
    while (at < text.size()) {
      const size_t end = text.find_first_of(" ,;\t", at);
      const std::string item = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
      if (!item.empty()) allowed_.push_back(item);
      if (end == std::string::npos) break;
      at = end + 1;
    }
  }
}

void TRemoteMessaging::StartClient(const std::string& host) {
  if (host.empty()) throw Exception("TRemoteMessaging.StartClient: no server host given");
  std::string name, port;
  // A bare "host" takes port 8000.
  platform::SplitHostPort(host, kDefaultPort, name, port);
  auto node = std::make_unique<TMxRemoteNode>();
  // Requests that meet a lost link are answered by AnswerForLostLink through the talk client.
  node->SetLostLinkAnswer([&client = talkClient_](const TMxRemoteRequest& request, std::string& body) {
    return AnswerForLostLink(client, request, body);
  });
  node->Connect(std::to_string(kClientDomain), port, name);
  // Stored only after Connect returned, so a throwing Connect leaves node_ as it was.
  node_ = std::move(node);
  // Only with a node in the domain: otherwise requests would go nowhere.
  talkClient_.SetServerAddress(talkClient_.TransactionNode(), kClientDomain);
}

void TRemoteMessaging::StartServer() {
  std::string address, port;
  platform::SplitHostPort(listen_, kDefaultPort, address, port);
  auto server = std::make_unique<TMxRemoteServer>();
  server->SetAllowedPeers(allowed_);
  // When a client's domain closes, the talk server closes the devices opened from it.
  server->OnDomainClosed = [&talk = talkServer_](uint8_t domain) { talk.CloseDevicesOfDomain(domain); };
  server->Listen(port, kFirstServerDomain, address);
  server_ = std::move(server);
}

void TRemoteMessaging::Stop() {
  // The server goes before the node. Resetting an empty pointer does nothing, so repeated calls do
  // nothing more.
  server_.reset();
  node_.reset();
}

TRemoteMessagingSubsystem::TRemoteMessagingSubsystem() = default;
TRemoteMessagingSubsystem::~TRemoteMessagingSubsystem() = default;

void TRemoteMessagingSubsystem::Install(TProgramContext& program) {
  remote_ = std::make_unique<TRemoteMessaging>(program.services.Need<TTalkServer>(Name(), "talk server"),
                                               program.services.Need<TTalkClient>(Name(), "talk client"));
  TProgramRegistry& registry = program.services.Need<TProgramRegistry>(Name(), "program registry");
  remote_->Configure(*registry.GetDirKey("COMMUNICATION"));
  Provide(program, remote_.get());
}

void TRemoteMessagingSubsystem::StopThreads() {
  // remote_ is empty if Install never ran.
  if (remote_) remote_->Stop();
}
