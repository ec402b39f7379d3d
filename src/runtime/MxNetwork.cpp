/*
 * Runs the network thread's poll loop and the link side it serves. Any thread queues bytes or a
 * close reason on a link under the link's lock and wakes the thread. Each Turn refreshes its copy
 * of the link list, polls the wake event (entry 0), the listener (entry 1) and the open links
 * (from entry 2), serves whatever is ready under handlerLock_, runs the after-turn callback
 * without that lock and drops closed links. Links are shared_ptrs, so a link removed from links_
 * stays alive while the thread's copy still holds it.
 */
#include "runtime/MxNetwork.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <thread>

#include "platform/Poll.h"
#include "runtime/MxRuntime.h"

namespace {

std::string ErrnoText(int error) { return std::strerror(error); }

// One read turn per link takes at most this much, so a flooding peer
// cannot starve the others.
constexpr size_t kReadBudget = 1u << 20;

}  // namespace

bool TMxNetLink::Send(std::string_view bytes) {
  std::unique_lock lock(lock_);
  // A set closeReason_ means a close is waiting for the network thread, so sends are refused even
  // before the socket is actually shut.
  if (state_.load() == kClosed || !closeReason_.empty()) return false;
  // Only unsent bytes count: with 60 MiB waiting past outOffset_, a 5 MiB send makes 65 MiB, which
  // exceeds 64 MiB and closes the link with "more than 64 MiB unsent".
  if (out_.size() - outOffset_ + bytes.size() > kMaxUnsent) {
    closeReason_ = "more than " + std::to_string(kMaxUnsent >> 20) + " MiB unsent";
    lock.unlock();
    network_.Wake();
    return false;
  }
  size_t done = 0;
  // Straight to the socket when nothing waits before it: one thread
  // switch less for every request.
  if (state_.load() == kOpen && outOffset_ == out_.size()) {
    while (done < bytes.size()) {
      const long n = socket_.Send(bytes.data() + done, bytes.size() - done);
      if (n > 0) {
        done += static_cast<size_t>(n);
      } else if (n == platform::TcpSocket::kWouldBlock) {
        break;
      } else {
        closeReason_ = ErrnoText(errno);
        lock.unlock();
        network_.Wake();
        return false;
      }
    }
  }
  if (done < bytes.size()) {
    // An empty queue is the only case that needs a wake: with bytes already queued, Turn is
    // already asking for writability on this link.
    const bool wasEmpty = outOffset_ == out_.size();
    out_.append(bytes.substr(done));
    if (wasEmpty) network_.Wake();
  }
  return true;
}

void TMxNetLink::Close(const std::string& reason) {
  {
    std::lock_guard lock(lock_);
    // The first reason wins; later Close calls, and calls after the link is closed, do nothing.
    if (state_.load() == kClosed || !closeReason_.empty()) return;
    closeReason_ = reason.empty() ? "closed" : reason;
  }
  network_.Wake();
}

TMxNetwork::TMxNetwork() : TOurThread("MxNetwork") { Start(); }

TMxNetwork::~TMxNetwork() { Stop(); }

std::shared_ptr<TMxNetLink> TMxNetwork::AddLink(platform::TcpSocket socket, bool connecting,
                                                TMxNetLinkHandler& handler) {
  // Plain new because the constructor is private to TMxNetwork, which make_shared cannot reach.
  std::shared_ptr<TMxNetLink> link(new TMxNetLink(*this, std::move(socket), connecting, &handler));
  {
    std::lock_guard lock(linksLock_);
    links_.push_back(link);
    // Raising the counter makes the next Turn copy links_ again.
    ++linksChanged_;
  }
  Wake();
  return link;
}

void TMxNetwork::Detach(TMxNetLink& link) {
  std::lock_guard lock(handlerLock_);
  // Turn holds handlerLock_ while serving, so this waits until a running handler call has
  // finished; the lock is recursive, so a handler calling Detach on its own link does not
  // deadlock.
  link.handler_ = nullptr;
}

void TMxNetwork::Listen(platform::TcpSocket listener, std::function<void(const platform::TcpSocket&)> onPending) {
  {
    std::lock_guard lock(handlerLock_);
    listener_ = std::move(listener);
    onPending_ = std::move(onPending);
  }
  Wake();
}

void TMxNetwork::SetAfterTurn(std::function<void()> afterTurn) {
  std::lock_guard lock(handlerLock_);
  afterTurn_ = std::move(afterTurn);
}

void TMxNetwork::Stop() {
  // The thread is stopped first, so nothing below races with a Turn.
  TOurThread::Stop();
  std::lock_guard lock(handlerLock_);
  if (stopped_) return;
  stopped_ = true;
  std::vector<std::shared_ptr<TMxNetLink>> links;
  {
    std::lock_guard listLock(linksLock_);
    // Swapping leaves links_ empty, so later AddLink calls never meet these links.
    links.swap(links_);
    ++linksChanged_;
  }
  // Releasing the thread's copies lets the links go once their other holders release them.
  turnLinks_.clear();
  for (auto& link : links) CloseLink(*link, "the program ends");
  listener_.Close();
  onPending_ = nullptr;
  afterTurn_ = nullptr;
}

void TMxNetwork::Run() {
  while (!StopRequested()) {
    try {
      Turn();
    } catch (const std::exception& e) {
      // Never the end of the thread: every link would hang with it.
      mxruntime::ReportError(std::string("MxNetwork: ") + e.what());
    }
  }
}

void TMxNetwork::Turn() {
  {
    std::lock_guard lock(linksLock_);
    // turnLinksSeen_ starts at ~0 and linksChanged_ at 0, so the first turn always copies.
    if (turnLinksSeen_ != linksChanged_) {
      turnLinks_ = links_;
      turnLinksSeen_ = linksChanged_;
    }
  }
  const std::vector<std::shared_ptr<TMxNetLink>>& links = turnLinks_;
  std::vector<platform::TPollEntry>& entries = entries_;
  std::vector<TMxNetLink*>& polled = polled_;
  entries.clear();
  polled.clear();
  entries.push_back({wake_.Fd(), platform::kPollReadable, 0});
  {
    std::lock_guard lock(handlerLock_);
    // A -1 entry keeps the listener at index 1 even when there is no callback, so links always
    // start at index 2.
    entries.push_back({onPending_ ? listener_.Fd() : -1, platform::kPollReadable, 0});
    for (auto& link : links) {
      std::string reason;
      short wanted = 0;
      {
        std::lock_guard linkLock(link->lock_);
        reason = link->closeReason_;
        // A connecting socket is watched for writability, which is how a finished connect shows
        // up, as is any link with bytes still queued.
        if (link->state_.load() == TMxNetLink::kConnecting || link->outOffset_ < link->out_.size())
          wanted |= platform::kPollWritable;
      }
      // A close that another thread requested through closeReason_ is carried out here, on the
      // network thread.
      if (!reason.empty()) {
        CloseLink(*link, reason);
        continue;
      }
      if (link->Closed()) continue;
      // A detached link is still read: Serve drops its bytes but still sees the peer closing.
      if (link->state_.load() == TMxNetLink::kOpen && (link->handler_ == nullptr || link->handler_->LinkWantsInput()))
        wanted |= platform::kPollReadable;
      entries.push_back({link->socket_.Fd(), wanted, 0});
      polled.push_back(link.get());
    }
  }
  if (platform::Poll(entries.data(), entries.size(), -1) < 0) {
    if (errno != EINTR) {
      mxruntime::ReportError("MxNetwork: poll failed: " + ErrnoText(errno));
      // The pause keeps a poll that keeps failing from spinning the thread.
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return;
  }
  // Draining resets the wake event, so the next poll can block again.
  if (entries[0].ready != 0) wake_.Drain();
  {
    std::lock_guard lock(handlerLock_);
    if (entries[1].ready != 0 && onPending_) {
      try {
        onPending_(listener_);
      } catch (const std::exception& e) {
        mxruntime::ReportError(std::string("MxNetwork: ") + e.what());
      }
    }
    for (size_t i = 0; i < polled.size(); ++i) {
      // entries[i + 2] belongs to polled[i] because both were filled in the same order.
      if (entries[i + 2].ready == 0) continue;
      try {
        Serve(*polled[i], entries[i + 2].ready);
      } catch (const std::exception& e) {
        // A failure while serving one link, handler calls included, closes only that link.
        CloseLink(*polled[i], e.what());
      }
    }
  }
  std::function<void()> afterTurn;
  {
    std::lock_guard lock(handlerLock_);
    // Copied under the lock and called without it, so the callback may itself take handlerLock_ or
    // change afterTurn_.
    afterTurn = afterTurn_;
  }
  if (afterTurn) {
    try {
      afterTurn();
    } catch (const std::exception& e) {
      mxruntime::ReportError(std::string("MxNetwork: ") + e.what());
    }
  }
  std::lock_guard lock(linksLock_);
  // A closed link leaves links_ here; the thread's copy drops it on the next turn that sees the
  // change.
  const auto closed = std::remove_if(links_.begin(), links_.end(), [](const auto& link) { return link->Closed(); });
  if (closed != links_.end()) {
    links_.erase(closed, links_.end());
    ++linksChanged_;
  }
}

void TMxNetwork::Serve(TMxNetLink& link, short ready) {
  if (link.state_.load() == TMxNetLink::kConnecting) {
    if (const int error = link.socket_.ConnectError(); error != 0) {
      CloseLink(link, "connection failed: " + ErrnoText(error));
      return;
    }
    link.state_.store(TMxNetLink::kOpen);
    if (link.handler_ != nullptr) link.handler_->LinkConnected();
    // Bytes queued while the connect was pending go out now.
    Flush(link);
    return;
  }
  // Hang-up and error readiness are read as well, so Receive reports the close or errno instead of
  // the link being polled in vain.
  if (ready & (platform::kPollReadable | platform::kPollHangUp | platform::kPollError)) {
    char buffer[64 * 1024];
    for (size_t taken = 0; taken < kReadBudget;) {
      const long n = link.socket_.Receive(buffer, sizeof buffer);
      if (n == platform::TcpSocket::kWouldBlock) break;
      if (n == platform::TcpSocket::kClosed) {
        CloseLink(link, "closed by the peer");
        return;
      }
      if (n < 0) {
        CloseLink(link, ErrnoText(errno));
        return;
      }
      if (link.handler_ != nullptr) link.handler_->LinkData(buffer, static_cast<size_t>(n));
      taken += static_cast<size_t>(n);
      // A short read took all there was: the next would only say so.
      if (static_cast<size_t>(n) < sizeof buffer) break;
    }
  }
  if (ready & platform::kPollWritable) Flush(link);
}

void TMxNetwork::Flush(TMxNetLink& link) {
  std::string failure;
  {
    std::lock_guard lock(link.lock_);
    while (link.outOffset_ < link.out_.size()) {
      const long n = link.socket_.Send(link.out_.data() + link.outOffset_, link.out_.size() - link.outOffset_);
      if (n > 0) {
        link.outOffset_ += static_cast<size_t>(n);
      } else if (n == platform::TcpSocket::kWouldBlock) {
        break;
      } else {
        failure = ErrnoText(errno);
        break;
      }
    }
    // Once everything is sent the buffer is reset; after a partial send the buffer is compacted
    // only past 1 MiB sent, e.g. 1.5 MiB of 2 MiB sent moves the last 0.5 MiB to the front.
    if (link.outOffset_ == link.out_.size()) {
      link.out_.clear();
      link.outOffset_ = 0;
    } else if (link.outOffset_ > (1u << 20)) {
      link.out_.erase(0, link.outOffset_);
      link.outOffset_ = 0;
    }
  }
  // Called after the link lock is released because CloseLink takes that same non-recursive lock.
  if (!failure.empty()) CloseLink(link, failure);
}

void TMxNetwork::CloseLink(TMxNetLink& link, const std::string& reason) {
  {
    std::lock_guard lock(link.lock_);
    // Returning on an already closed link means the handler hears LinkClosed only once.
    if (link.state_.load() == TMxNetLink::kClosed) return;
    link.socket_.Close();
    link.state_.store(TMxNetLink::kClosed);
    link.out_.clear();
    link.outOffset_ = 0;
  }
  // The handler is told outside the link lock, so it may call Send or Close on this link, which
  // return false or do nothing.
  if (link.handler_ != nullptr) link.handler_->LinkClosed(reason);
}
