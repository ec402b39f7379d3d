/*
 * Holds the program-wide manager pointer and implements the manager itself. Every channel writer
 * feeds Output. On the constructing thread, Output drains the cross-thread queue and then appends
 * directly; on other threads it queues the line and posts a single Drain. Drain takes the queue
 * under the lock and appends the lines outside it. Append filters each line by its code and writes
 * it to the memo.
 */
#include "app/log/DebugManager.h"

#include <atomic>
#include <cstdio>
#include <exception>

namespace {

// Atomic so that any thread may read it; the release in SetProgramDebugManager pairs with the
// acquire in ProgramDebugManager.
std::atomic<TDebugManager*> g_program{nullptr};

}  // namespace

TDebugManager* ProgramDebugManager() { return g_program.load(std::memory_order_acquire); }
void SetProgramDebugManager(TDebugManager* manager) { g_program.store(manager, std::memory_order_release); }

std::string HexBytes(std::string_view bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(bytes.size() * 3);
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    // Each byte becomes three characters: 0x3F gives '3' from the high nibble, 'F' from the low
    // one, then a blank, which is what the reserve counts.
    text.push_back(kDigits[b >> 4]);
    text.push_back(kDigits[b & 0x0F]);
    text.push_back(' ');
  }
  return text;
}

TDebugManager::TDebugManager(Poster postToMain)
    : post_(std::move(postToMain)), mainThread_(std::this_thread::get_id()) {
  for (int n = 1; n <= kChannels; ++n)
    channels_[n].writer = [this, n](uint16_t code, std::string_view text) { Output(n, code, text); };
}

TDebugManager::~TDebugManager() {
  if (ProgramDebugManager() == this) SetProgramDebugManager(nullptr);
}

void TDebugManager::Subscribe(int channel, SubscriptionCallback callback, void* owner) {
  if (channel < 1 || channel > kChannels) return;
  subscriptions_.push_back({channel, std::move(callback), owner});
  // A subscriber to a channel that is already enabled gets the writer at once, as earlier
  // subscribers did in EnableChannel.
  if (channels_[channel].enabled) subscriptions_.back().callback(owner, channels_[channel].writer);
}

void TDebugManager::Unsubscribe(void* owner) {
  std::erase_if(subscriptions_, [owner](const Subscription& s) { return s.owner == owner; });
}

void TDebugManager::EnableChannel(int channel) {
  if (channel < 1 || channel > kChannels) return;
  channels_[channel].enabled = true;
  // By index: a callback may subscribe further owners.
  for (size_t i = 0; i < subscriptions_.size(); ++i)
    if (subscriptions_[i].channel == channel)
      subscriptions_[i].callback(subscriptions_[i].owner, channels_[channel].writer);
}

bool TDebugManager::ChannelEnabled(int channel) const {
  return channel >= 1 && channel <= kChannels && channels_[channel].enabled;
}

// at throws std::out_of_range past index 8; index 0 yields the unused, empty writer.
const TDebugManager::Writer& TDebugManager::ChannelWriter(int channel) const { return channels_.at(channel).writer; }

void TDebugManager::Output(int, uint16_t code, std::string_view text) {
  if (std::this_thread::get_id() == mainThread_) {
    Drain();  // what other threads wrote earlier goes first
    Append(code, text);
    return;
  }
  bool postDrain = false;
  {
    std::lock_guard lock(queueLock_);
    // With 100000 lines already waiting, the next line is only counted.
    if (queue_.size() >= kQueueLimit) {
      ++dropped_;
      return;
    }
    queue_.push_back({code, std::string(text)});
    // Only the first line after a drain posts one; later lines wait for that pending drain.
    // Without a poster, nothing is posted.
    postDrain = !drainPosted_ && post_ != nullptr;
    drainPosted_ = drainPosted_ || postDrain;
  }
  // Posted outside the lock: a poster that runs the call at once would otherwise block on
  // queueLock_ inside Drain.
  if (postDrain) post_([this] { Drain(); });
}

void TDebugManager::Drain() {
  std::deque<QueuedLine> lines;
  size_t dropped;
  {
    std::lock_guard lock(queueLock_);
    // Swapping keeps the lock short, and the memo is written with the lock released.
    lines.swap(queue_);
    dropped = dropped_;
    dropped_ = 0;
    drainPosted_ = false;
  }
  for (const QueuedLine& line : lines) Append(line.code, line.text);
  if (dropped != 0) Append(1, "***WARNING: " + std::to_string(dropped) + " debug lines were dropped");
}

void TDebugManager::Append(uint16_t code, std::string_view text) {
  if (memo_ == nullptr) return;
  if (filters_.Evaluate(code) != faAllow) return;
  try {
    char prefix[16];
    // %.4x pads to at least four hex digits, so code 2 gives "[0002] ".
    std::snprintf(prefix, sizeof prefix, "[%.4x] ", code);
    std::string line(prefix);
    line.append(text);
    memo_->AppendLine(line);
  } catch (const std::exception&) {
    // The caller never sees a failing debug line; the memo starts over.
    try {
      memo_->Clear();
    } catch (...) {
    }
  }
}
