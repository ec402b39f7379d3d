#pragma once
// The program's side of the talk client in a test: message pools, the
// dispatcher, a main scheduler that the test thread steps (as the GUI's idle
// handler would), and a talk client with the protocol's pattern classes.
// A fake server queue stands in for the talk server where a test wants to
// see and answer transaction messages itself.
#include <chrono>
#include <exception>
#include <functional>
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
#include "runtime/MxRuntime.h"
#include "runtime/MxScheduler.h"
#include "talk/DriveDescription.h"
#include "talk/TalkClient.h"
#include "tests/ErrorOf.h"

class TalkLoopKit {
 public:
  TalkLoopKit() {
    mxruntime::SetMainScheduler(&mainScheduler);
    client.RegisterStandardPatterns();
    SetProgramTalkClient(&client);
  }
  ~TalkLoopKit() {
    SetProgramTalkClient(nullptr);
    mxruntime::SetMainScheduler(nullptr);
  }

  static std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s.push_back(static_cast<char>(v));
    return s;
  }

  // The text of the exception `f` raises.
  template <class F>
  static std::string ErrorOf(F&& f) {
    return testkit::ErrorOf(std::forward<F>(f));
  }
  static TDriveDescription Description(int asize, int wsize, int step, int maxMessage) {
    TDriveDescription d;
    d.AddressSize = static_cast<uint8_t>(asize);
    d.WordSize = static_cast<uint8_t>(wsize);
    d.AddressStep = static_cast<uint8_t>(step);
    d.MaxMessage = static_cast<uint8_t>(maxMessage);
    return d;
  }

  // Steps the main scheduler until `done` holds or the time is up.
  bool PumpUntil(const std::function<bool()>& done, int ms = 5000) {
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + std::chrono::milliseconds(ms);
    // Answers usually come within a millisecond: look often at first, as
    // the program's main loop, woken by the scheduler, would; then rest.
    const auto spinUntil = start + std::chrono::milliseconds(5);
    while (!done()) {
      const auto now = std::chrono::steady_clock::now();
      if (now > deadline) return false;
      if (!mainScheduler.Idle()) continue;
      if (now < spinUntil)
        std::this_thread::yield();
      else
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
  }
  void Pump(int ms) {
    PumpUntil([] { return false; }, ms);
  }

  std::unique_ptr<TMxBufferSegmentPool> segments = MxCreateBufferSegmentPool();
  std::unique_ptr<TMxMessagePool> messages = MxCreateMessagePool();
  std::unique_ptr<TMxMessageDispatcher> dispatcher = MxCreateMessageDispatcher();
  TMxScheduler mainScheduler;
  TTalkClient client;
};

// A queue posing as the talk server's transaction and control queues: the
// test takes the requests and writes the replies.
class FakeTalkServer {
 public:
  explicit FakeTalkServer(TTalkClient& client) {
    queue.LogOn();
    control.LogOn();
    client.SetServerAddress(queue.Node()->NodeIndex(), 0);
  }
  // The next request's body, or "" when none came; it stays held for Reply.
  std::string Take(TalkLoopKit& kit, int ms = 2000) {
    kit.PumpUntil([&] { return (request = queue.GetMessage()) != nullptr; }, ms);
    return request == nullptr ? std::string() : request->GetString();
  }
  void Reply(const std::string& body) {
    TMxMessage* reply = MxGetMessage();
    reply->SetReplyAddress(*request);
    reply->SetString(body);
    MxPutMessage(request);
    queue.SendMessage(reply);
  }

  TMxQueue queue;
  TMxQueue control;  // node + 1, as the talk client expects
  TMxMessage* request = nullptr;
};
