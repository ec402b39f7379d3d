#pragma once
// The program's debug log. Eight channels hand out writers to the parts that
// trace (the talk server's traffic on channel 1); every line passes the filter
// list and lands in the output memo as "[%.4x] text". Owned by the main form;
// DebugInfo/DebugWarning/DebugError reach it from everywhere.
//
// The memo and the filters belong to the main thread. Lines written on other
// threads (talk traffic, port drivers, the timer thread) are queued under a
// lock and appended on the main thread in their order, so no thread ever
// touches the memo; a flood beyond the queue's bound is counted and reported
// instead of growing memory.
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/log/DebugFilter.h"
#include "app/ports/UiPorts.h"

class TDebugManager {
 public:
  using Writer = std::function<void(uint16_t code, std::string_view text)>;
  using SubscriptionCallback = std::function<void(void* owner, const Writer& writer)>;
  using Poster = std::function<void(std::function<void()>)>;
  static constexpr int kChannels = 8;
  static constexpr size_t kQueueLimit = 100000;

  // postToMain runs a call on the main thread (the main loop's PostToMain);
  // without it, queued lines wait for the next main-thread line or Drain().
  explicit TDebugManager(Poster postToMain = nullptr);
  ~TDebugManager();
  TDebugManager(const TDebugManager&) = delete;
  TDebugManager& operator=(const TDebugManager&) = delete;

  // Channels 1..8; anything else is ignored.
  void Subscribe(int channel, SubscriptionCallback callback, void* owner);
  // An owner that goes away must not be called by a later EnableChannel.
  void Unsubscribe(void* owner);
  void EnableChannel(int channel);
  bool ChannelEnabled(int channel) const;
  const Writer& ChannelWriter(int channel) const;  // channel 1..8

  // Any thread. The channel takes no part in the line.
  void Output(int channel, uint16_t code, std::string_view text);
  void Info(std::string_view text) { Output(0, 0, std::string("***INFO: ").append(text)); }
  void Warning(std::string_view text) { Output(0, 1, std::string("***WARNING: ").append(text)); }
  void Error(std::string_view text) { Output(0, 2, std::string("***ERROR: ").append(text)); }

  // Main thread: appends the lines queued by other threads.
  void Drain();
  void SetOutputMemo(IDebugSink* memo) { memo_ = memo; }
  IDebugSink* OutputMemo() const { return memo_; }
  TDebugFilterList& Filters() { return filters_; }
  std::function<void()> OnBreak;

 private:
  struct Channel {
    bool enabled = false;
    Writer writer;
  };
  struct Subscription {
    int channel;
    SubscriptionCallback callback;
    void* owner;
  };
  struct QueuedLine {
    uint16_t code;
    std::string text;
  };
  void Append(uint16_t code, std::string_view text);

  std::array<Channel, kChannels + 1> channels_;  // index 0 unused
  std::vector<Subscription> subscriptions_;
  TDebugFilterList filters_;
  IDebugSink* memo_ = nullptr;
  Poster post_;
  const std::thread::id mainThread_;
  std::mutex queueLock_;
  std::deque<QueuedLine> queue_;
  size_t dropped_ = 0;
  bool drainPosted_ = false;
};

// The program's debug manager; nullptr before the main form made it and after
// it was freed (DebugInfo and friends are silent then).
TDebugManager* ProgramDebugManager();
void SetProgramDebugManager(TDebugManager* manager);

// Every byte as two upper-case hex digits and a blank: "03 A1 ".
std::string HexBytes(std::string_view bytes);
