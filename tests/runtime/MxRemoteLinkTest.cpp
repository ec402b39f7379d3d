// Remote links over real loopback sockets, both ends in this process: a
// server with its nodes, client nodes, and raw sockets for peers that do
// not play by the rules. An echo node on the server's side answers every
// request to the client that sent it.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "platform/TcpSocket.h"
#include "runtime/MxQueue.h"
#include "runtime/MxRemoteMessageConverter.h"
#include "runtime/MxRemoteNode.h"
#include "runtime/MxRemoteServer.h"
#include "runtime/MxRuntime.h"
#include "tests/runtime/MessageTestKit.h"

namespace {

using namespace std::chrono_literals;

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 3000ms) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

class RemoteLink : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto keep = [this](std::string_view text) {
      std::lock_guard lock(logLock);
      log.emplace_back(text);
    };
    mxruntime::SetErrorSink(keep);
    mxruntime::SetInfoSink(keep);
    // Answers with "<source domain>:<body>" to whoever asked.
    echo.OnMsgEvent = [this](TMxMessage* message) {
      const std::string body = std::to_string(message->SourceDomain) + ":" + message->GetString();
      message->SetAddress(message->SourceNode, message->SourceDomain, message->Tag);
      message->SetString(body);
      echo.Send(message);
    };
    echo.LogOn(*runtime.dispatcher, 0);
    from.LogOn(*runtime.dispatcher);
  }
  void TearDown() override {
    mxruntime::SetErrorSink(nullptr);
    mxruntime::SetInfoSink(nullptr);
  }

  void Listen(const std::string& firstDomain = "100") {
    server = std::make_unique<TMxRemoteServer>();
    server->OnDomainClosed = [this](uint8_t domain) {
      std::lock_guard lock(logLock);
      closedDomains.push_back(domain);
    };
    server->Listen("0", firstDomain, "127.0.0.1");
  }
  std::unique_ptr<TMxRemoteNode> Client(uint8_t domain) {
    auto node = std::make_unique<TMxRemoteNode>();
    node->SetLostLinkAnswer([](const TMxRemoteRequest& request, std::string& body) {
      body = "lost:" + request.Body;
      return true;
    });
    node->Connect(std::to_string(domain), std::to_string(server->Port()), "127.0.0.1");
    return node;
  }
  // Sends body to the echo node through the client of that domain and
  // answers the reply's body ("" when none came).
  std::string Ask(TMxQueue& from, uint8_t domain, const std::string& body, uint8_t tag = 1) {
    TMxMessage* message = MxGetMessage();
    message->SetString(body);
    message->SetAddress(echo.NodeIndex(), domain, tag);
    from.SendMessage(message);
    return Take(from, domain, tag);
  }
  std::string Take(TMxQueue& from, uint8_t domain, uint8_t tag) {
    TMxMessage* reply = nullptr;
    if (!WaitFor([&] { return (reply = from.GetMessage()) != nullptr; })) return "";
    EXPECT_EQ(reply->SourceDomain, domain);
    EXPECT_EQ(reply->Tag, tag);
    std::string text = reply->GetString();
    MxPutMessage(reply);
    return text;
  }
  // A peer of the server's that writes frames by hand.
  platform::TcpSocket Raw() { return platform::TcpSocket::Connect("127.0.0.1", std::to_string(server->Port())); }
  std::string Frame(uint16_t dest, const std::string& body) {
    TMxMessage* message = MxGetMessage();
    message->SourceNode = 7;
    message->SetAddress(dest, 0, 3);
    message->SetString(body);
    std::string out;
    TMxRemoteMessageConverter().Encode(*message, out);
    MxPutMessage(message);
    return out;
  }
  static void Write(platform::TcpSocket& socket, const std::string& bytes) {
    for (size_t done = 0; done < bytes.size();) {
      pollfd p{socket.Fd(), POLLOUT, 0};
      poll(&p, 1, 1000);
      const long n = socket.Send(bytes.data() + done, bytes.size() - done);
      if (n > 0) done += static_cast<size_t>(n);
    }
  }
  bool Logged(const std::string& part) {
    std::lock_guard lock(logLock);
    for (const auto& line : log)
      if (line.find(part) != std::string::npos) return true;
    return false;
  }

  MessageRuntime runtime;
  TMxMessageNode echo;
  TMxQueue from;  // where the test's requests come from
  std::mutex logLock;
  std::vector<std::string> log;
  std::vector<uint8_t> closedDomains;
  std::unique_ptr<TMxRemoteServer> server;
};

TEST_F(RemoteLink, TwoClientsEachGetTheirOwnDomainAndTheirOwnAnswers) {
  Listen();
  auto first = Client(22);
  auto second = Client(23);
  TMxQueue& a = from;
  TMxQueue b;
  b.LogOn(*runtime.dispatcher);
  ASSERT_TRUE(WaitFor([&] { return server->ClientCount() == 2; }));
  const std::string big(100000, '\xA5');
  EXPECT_EQ(Ask(a, 22, "one"), "100:one");
  EXPECT_EQ(Ask(b, 23, "two"), "101:two");
  EXPECT_EQ(Ask(a, 22, big), "100:" + big);
  EXPECT_EQ(Ask(b, 23, ""), "101:");
  EXPECT_EQ(server->ClientDomains(), (std::vector<uint8_t>{100, 101}));
  EXPECT_TRUE(Logged("Remote server: accepted 127.0.0.1 as domain 100"));
  EXPECT_EQ(first->PendingRequests(), 0u);
}

// A lost link answers the requests that wait for their reply at once, and
// every later one too; the server frees the domain and says so.
TEST_F(RemoteLink, ALostLinkAnswersWaitingRequestsAtOnce) {
  Listen();
  auto client = Client(22);
  ASSERT_EQ(Ask(from, 22, "x"), "100:x");
  echo.OnMsgEvent = [](TMxMessage* message) { MxPutMessage(message); };  // the server side never answers
  TMxMessage* request = MxGetMessage();
  request->SetString("waits");
  request->SetAddress(echo.NodeIndex(), 22, 4);
  from.SendMessage(request);
  ASSERT_TRUE(WaitFor([&] { return client->PendingRequests() == 1; }));
  server.reset();  // the server process goes
  EXPECT_EQ(Take(from, 22, 4), "lost:waits") << "the waiting request";
  EXPECT_EQ(Ask(from, 22, "later", 6), "lost:later") << "a request while the link is down";
  EXPECT_TRUE(Logged("remote connection closed: 127.0.0.1:"));
}

TEST_F(RemoteLink, DomainsAreReusedAfterACloseAndRefusedBeyond255) {
  Listen("254");
  auto a = Client(22);
  auto b = Client(23);
  ASSERT_TRUE(WaitFor([&] { return server->ClientCount() == 2; }));
  auto c = Client(24);
  ASSERT_TRUE(WaitFor([&] { return Logged("refused 127.0.0.1: every domain up to 255 is taken"); }));
  ASSERT_TRUE(WaitFor([&] { return c->Finished(); })) << "the refused client sees its link closed";
  a.reset();
  ASSERT_TRUE(WaitFor([&] {
    std::lock_guard lock(logLock);
    return closedDomains == std::vector<uint8_t>{254};
  }));
  auto d = Client(25);
  ASSERT_TRUE(WaitFor([&] { return server->ClientCount() == 2; }));
  EXPECT_EQ(Ask(from, 25, "again"), "254:again");
  EXPECT_EQ(Ask(from, 23, "still"), "255:still");
}

TEST_F(RemoteLink, PeersOffTheAllowedListAreRefused) {
  server = std::make_unique<TMxRemoteServer>();
  server->SetAllowedPeers({"10.1.2.3"});
  server->Listen("0", "100", "127.0.0.1");
  auto client = Client(22);
  ASSERT_TRUE(WaitFor([&] { return client->Finished(); }));
  EXPECT_TRUE(Logged("Remote server: refused 127.0.0.1: not an allowed client"));
  EXPECT_EQ(server->ClientCount(), 0u);
}

// A raw peer: frames split byte by byte, a message no node takes, then a
// malformed header, which closes its connection only.
TEST_F(RemoteLink, HostileInputCostsItsOwnConnectionOnly) {
  Listen();
  auto good = Client(22);
  platform::TcpSocket raw = Raw();
  const auto frame = [&](uint16_t dest, const std::string& body) { return Frame(dest, body); };
  const auto write = [&](const std::string& bytes) { Write(raw, bytes); };
  const auto read = [&](size_t n) {
    std::string in;
    char buffer[4096];
    WaitFor([&] {
      const long got = raw.Receive(buffer, sizeof buffer);
      if (got > 0) in.append(buffer, static_cast<size_t>(got));
      return in.size() >= n || got == platform::TcpSocket::kClosed;
    });
    return in;
  };
  for (const char c : frame(60000, "nobody") + frame(echo.NodeIndex(), "hi")) {
    write(std::string(1, c));
    std::this_thread::sleep_for(100us);
  }
  const std::string expected = frame(7, "101:hi");
  std::string answer = read(expected.size());
  EXPECT_EQ(answer.substr(21), expected.substr(21)) << "the message behind the undeliverable one is answered";
  EXPECT_TRUE(Logged("not delivered: Message receiver node doesn't exist"));
  write("00000002xx");
  EXPECT_TRUE(WaitFor([&] { return read(1).empty() && Logged("malformed frame from 127.0.0.1"); }));
  EXPECT_TRUE(WaitFor([&] { return server->ClientCount() == 1; }));
  EXPECT_EQ(Ask(from, 22, "fine"), "100:fine") << "the other connection goes on";
}

}  // namespace

namespace {

// Peers that reset their end while the server still writes their answers:
// each costs its own link, never the process (no SIGPIPE here: the test
// program does not ignore it) or another link.
TEST_F(RemoteLink, PeersThatResetWhileAnsweredCostOnlyTheirLink) {
  Listen();
  auto good = Client(22);
  const std::string big(300000, 'x');
  for (int i = 0; i < 20; ++i) {
    platform::TcpSocket raw = Raw();
    Write(raw, Frame(echo.NodeIndex(), big) + Frame(echo.NodeIndex(), big) + Frame(echo.NodeIndex(), big));
    char byte;
    WaitFor([&] { return raw.Receive(&byte, 1) == 1; });  // the answers are on their way
    if (i % 2 == 0) {
      const linger reset{1, 0};  // gone at once; else the next write is refused
      setsockopt(raw.Fd(), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    }
  }
  EXPECT_TRUE(WaitFor([&] { return server->ClientCount() == 1; }));
  EXPECT_EQ(Ask(from, 22, "still here"), "100:still here");
}

}  // namespace
