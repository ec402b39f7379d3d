#pragma once
// A client of the talk server in the same process, as the talk service will
// be: its own queue on the dispatcher, control and transaction messages as
// text, replies read back (polled: the test thread is not a task).
#include <chrono>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "runtime/MessageText.h"
#include "runtime/MxBuffer.h"
#include "runtime/MxMessage.h"
#include "runtime/MxMessageDispatcher.h"
#include "runtime/MxQueue.h"
#include "talk/TalkServer.h"

class TalkClientKit {
 public:
  TalkClientKit() { client.LogOn(); }
  ~TalkClientKit() {
    if (server) server->Stop();
    client.LogOff();
    server.reset();
  }

  static std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s.push_back(static_cast<char>(v));
    return s;
  }
  static std::string Hex(unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", value);
    return text;
  }

  // Sends a text body to the node and waits for the reply's body.
  std::string Ask(uint16_t node, const std::vector<std::vector<std::string>>& lines, uint8_t tag = 7,
                  int waitMs = 10000) {
    TMessageWriter writer;
    TMxMessage* message = writer.NewMessage();
    for (const auto& line : lines) {
      writer.PutCommand(line[0]);
      for (size_t i = 1; i < line.size(); ++i) writer.PutParameter(line[i]);
    }
    message->SetAddress(node, serverDomain, tag);
    client.SendMessage(message);
    return Await(waitMs);
  }
  // The next reply; notifications (frames the drive sent on its own, late
  // or doubled answers) are set aside in `notifications`.
  std::string Await(int ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    const auto spinUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
      if (TMxMessage* reply = client.GetMessage()) {
        lastTag = reply->Tag;
        std::string body = reply->GetString();
        MxPutMessage(reply);
        if (lastTag == kNotifyTag && setAsideNotifications) {
          notifications.push_back(body);
          continue;
        }
        return body;
      }
      // Answers usually come within a few hundred microseconds: look often
      // at first, then rest between looks.
      if (std::chrono::steady_clock::now() < spinUntil)
        std::this_thread::yield();
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return "<no reply>";
  }
  static constexpr uint8_t kNotifyTag = 5;
  // Where Ask sends: 0 the talk server here, else the remote link of that
  // domain that leads to it.
  uint8_t serverDomain = 0;
  std::string Open(const std::string& name) { return Ask(server->ControlNode(), {{"OpenDevice", name, "5"}}); }

  // One transaction; the reply line as text: "1\t0\t4\t10\t0\t34\t12".
  std::string Transact(unsigned handle, const std::string& request) {
    std::vector<std::string> line{"1", Hex(handle), Hex(static_cast<unsigned>(request.size()))};
    for (const char c : request) line.push_back(Hex(static_cast<uint8_t>(c)));
    return Ask(server->TransactionNode(), {line});
  }
  // The answer bytes of a successful one-transaction reply, or "" otherwise.
  static std::string AnswerOf(const std::string& reply) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t i = 0; i <= reply.size(); ++i) {
      if (i == reply.size() || reply[i] == '\t') {
        fields.push_back(reply.substr(start, i - start));
        start = i + 1;
      }
    }
    if (fields.size() < 3 || fields[1] != "0") return "";
    std::string bytes;
    for (size_t i = 3; i < fields.size(); ++i) bytes.push_back(static_cast<char>(std::stoul(fields[i], nullptr, 16)));
    return bytes;
  }
  static std::string ResultOf(const std::string& reply) {
    const size_t a = reply.find('\t');
    if (a == std::string::npos) return "";
    const size_t b = reply.find('\t', a + 1);
    return reply.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
  }

  std::unique_ptr<TMxBufferSegmentPool> segments = MxCreateBufferSegmentPool();
  std::unique_ptr<TMxMessagePool> messages = MxCreateMessagePool();
  std::unique_ptr<TMxMessageDispatcher> dispatcher = MxCreateMessageDispatcher();
  std::unique_ptr<TTalkServer> server = std::make_unique<TTalkServer>();
  TMxQueue client;
  uint8_t lastTag = 0;
  bool setAsideNotifications = true;
  std::vector<std::string> notifications;
};
