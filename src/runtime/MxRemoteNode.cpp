/*
 * Bridges a dispatcher domain and a TCP link with two tasks on the node's scheduler. SendStep
 * drains the queue into framed batches for the link. ReceiveStep takes frames from the buffer that
 * the network thread fills through LinkData and injects them into the queue. pendingLock_ ties
 * three steps together: SendStep registers requests in pending_, Inject drops one when its reply
 * comes, and LinkClosed sets linkDown_ so that later requests are answered at once.
 */
#include "runtime/MxRemoteNode.h"

#include <exception>
#include <system_error>

#include "platform/AsciiText.h"
#include "runtime/Exception.h"
#include "runtime/MxMessage.h"
#include "runtime/MxRuntime.h"

namespace {

// Frames gathered before one write: several small replies go out together.
constexpr size_t kSendBatch = 256 * 1024;

// Accepts only text that AsciiDecimal reads as a number and that lies in low..high inclusive.
bool ParseNumber(const std::string& text, uint32_t low, uint32_t high, uint32_t& value) {
  return platform::AsciiDecimal(text, value) && value >= low && value <= high;
}

}  // namespace

TMxRemoteNode::TMxRemoteNode() : ownNetwork_(std::make_unique<TMxNetwork>()), network_(*ownNetwork_) {}

TMxRemoteNode::TMxRemoteNode(TMxNetwork& network, platform::TcpSocket socket, uint8_t domain,
                             std::string peerAddress)
    : network_(network), domain_(domain), peerAddress_(std::move(peerAddress)) {
  // Logged on before Start, so a frame decoded right away already has a node to be sent from.
  queue_.LogOn(domain);
  Start(std::move(socket), false);
}

TMxRemoteNode::~TMxRemoteNode() {
  // No handler call from here on; then nothing new for the queue, and the
  // tasks stop with their thread.
  if (link_) {
    network_.Detach(*link_);
    link_->Close("the node is freed");
  }
  if (ownNetwork_) ownNetwork_->Stop();
  try {
    if (queue_.Node() != nullptr) queue_.LogOff();
  } catch (const std::exception& e) {
    mxruntime::ReportError(e.what());
  }
  scheduler_.StopThread();
  sendTask_.reset();
  receiveTask_.reset();
}

void TMxRemoteNode::Connect(const std::string& domainText, const std::string& portText, const std::string& host) {
  if (link_) throw Exception("TMxRemoteNode.Connect: node is already connected");
  if (!ownNetwork_) throw Exception("TMxRemoteNode.Connect: a server's node is connected already");
  uint32_t domain = 0, port = 0;
  if (!ParseNumber(domainText, 1, 255, domain))
    throw Exception("TMxRemoteNode.Connect: invalid domain '" + domainText + "'");
  if (!ParseNumber(portText, 1, 65535, port))
    throw Exception("TMxRemoteNode.Connect: invalid port '" + portText + "'");
  platform::TcpSocket socket;
  try {
    socket = platform::TcpSocket::Connect(host, portText);
  } catch (const std::system_error& e) {
    throw Exception(std::string("TMxRemoteNode.Connect: ") + e.what());
  }
  // Logged on only after the socket connected, so a failed connect leaves the queue off and link_
  // unset, and Connect may be called again.
  queue_.LogOn(static_cast<uint8_t>(domain));
  domain_ = static_cast<uint8_t>(domain);
  peerAddress_ = host + ":" + portText;
  Start(std::move(socket), true);
}

void TMxRemoteNode::Start(platform::TcpSocket socket, bool connecting) {
  // Both steps are set before the link exists, but the tasks start only after AddLink, since
  // SendStep uses link_.
  sendTask_ = MakeTask(scheduler_);
  sendTask_->OnExecute = [this](TMxTask& task) { SendStep(task); };
  receiveTask_ = MakeTask(scheduler_);
  receiveTask_->OnExecute = [this](TMxTask& task) { ReceiveStep(task); };
  link_ = network_.AddLink(std::move(socket), connecting, *this);
  sendTask_->Start();
  receiveTask_->Start();
}

bool TMxRemoteNode::Connected() const { return link_ && !link_->Connecting() && !link_->Closed(); }

size_t TMxRemoteNode::PendingRequests() const {
  std::lock_guard lock(pendingLock_);
  return pending_.size();
}

void TMxRemoteNode::CloseLink(const std::string& reason) {
  if (link_) link_->Close(reason);
}

// --- The send task: every message of the domain goes out as a frame.

void TMxRemoteNode::SendStep(TMxTask& task) {
  std::string out;
  while (TMxMessage* message = queue_.GetMessage()) {
    TMxRemoteRequest request;
    // Copied before the message goes back to its pool, since only the request stays pending.
    if (lostLinkAnswer_) request = {message->SourceNode, message->DestNode, message->Tag, message->GetString()};
    const size_t before = out.size();
    bool encoded = true;
    try {
      converter_.Encode(*message, out);
    } catch (const std::exception& e) {
      encoded = false;
      mxruntime::ReportError(e.what());
    }
    MxPutMessage(message);
    bool down;
    {
      std::lock_guard lock(pendingLock_);
      down = linkDown_ || !encoded;
      if (!down && lostLinkAnswer_) pending_.push_back(std::move(request));
    }
    if (down) {
      // Drops only this frame's bytes and keeps the earlier frames of the batch. A body too large
      // to encode is answered as if the link were lost.
      out.resize(before);
      AnswerLost(request);
      continue;
    }
    if (out.size() >= kSendBatch) {
      link_->Send(out);
      out.clear();
    }
  }
  // A refused send means the link is closing: its close answers what was
  // registered above.
  if (!out.empty()) link_->Send(out);
  task.WaitFor(queue_, kMxInfinite);
}

// --- The receive task: decodes what came and sends it on locally.

void TMxRemoteNode::ReceiveStep(TMxTask& task) {
  // Read before taking: all data of a closed link is in the buffer by then.
  const bool closed = buffer_.Closed();
  // Measured before the takes. At or above kMaxUndecoded the network stopped reading
  // (LinkWantsInput), and only a wake after the takes lets it ask again.
  const bool heldBack = buffer_.Pending() >= kMaxUndecoded;
  // Takes every complete frame there is. Incomplete leaves a partial frame in the buffer for a
  // later step.
  while (!malformed_.load()) {
    TMxMessage* message = nullptr;
    std::string error;
    const auto result = buffer_.TakeFrame(converter_, message, error);
    if (result == TMxRemoteMessageConverter::TResult::Frame) {
      Inject(message);
      continue;
    }
    if (result == TMxRemoteMessageConverter::TResult::Malformed) {
      // Set before the close, so LinkData drops whatever still arrives.
      malformed_.store(true);
      mxruntime::ReportError("TMxRemoteNode: malformed frame from " + peerAddress_ + " (domain " +
                             std::to_string(domain_) + "): " + error + "; connection closed");
      link_->Close("malformed frame");
    }
    break;
  }
  if (heldBack) network_.Wake();
  // finished_ makes this run once per node, even if the task wakes again afterwards.
  if (closed && !finished_.load()) {
    buffer_.CloseSeen();
    AnswerAllPending();
    finished_.store(true);
    if (OnFinished) OnFinished(*this);
  }
  task.WaitFor(buffer_, kMxInfinite);
}

void TMxRemoteNode::Inject(TMxMessage* message) {
  if (lostLinkAnswer_) {
    std::lock_guard lock(pendingLock_);
    for (auto it = pending_.begin(); it != pending_.end(); ++it) {
      // A reply matches a request with source and destination swapped and the same tag: the
      // request 7 to 3, tag 5, is answered by 3 to 7, tag 5. Only the oldest match is removed, so
      // two equal requests need two replies.
      if (it->SourceNode == message->DestNode && it->DestNode == message->SourceNode && it->Tag == message->Tag) {
        pending_.erase(it);
        break;
      }
    }
  }
  try {
    queue_.SendMessage(message);
  } catch (const std::exception& e) {
    // The message is back in its pool; the link and the task go on.
    mxruntime::ReportError("TMxRemoteNode: message from " + peerAddress_ + " not delivered: " + e.what());
  }
}

void TMxRemoteNode::AnswerLost(const TMxRemoteRequest& request) {
  std::string body;
  if (!lostLinkAnswer_ || !lostLinkAnswer_(request, body)) return;
  TMxMessage* reply = MxGetMessage();
  reply->SetString(body);
  // The reply takes the request's destination as its source and is addressed with the request's
  // source node and tag.
  reply->SourceNode = request.DestNode;
  reply->SetAddress(request.SourceNode, 0, request.Tag);
  try {
    queue_.SendMessage(reply);
  } catch (const std::exception& e) {
    mxruntime::ReportError(std::string("TMxRemoteNode: answer for a lost request not delivered: ") + e.what());
  }
}

void TMxRemoteNode::AnswerAllPending() {
  std::deque<TMxRemoteRequest> waiting;
  {
    std::lock_guard lock(pendingLock_);
    // Swapped out so the answers, which call the callback and send, run without pendingLock_.
    // pending_ is left empty.
    waiting.swap(pending_);
  }
  for (const TMxRemoteRequest& request : waiting) AnswerLost(request);
}

// --- The network thread's calls.

void TMxRemoteNode::LinkConnected() {
  mxruntime::ReportInfo("Remote node: connected to " + peerAddress_ + " as domain " + std::to_string(domain_));
}

void TMxRemoteNode::LinkData(const char* data, size_t size) {
  if (!malformed_.load()) buffer_.Append(data, size);
}

void TMxRemoteNode::LinkClosed(const std::string& reason) {
  {
    std::lock_guard lock(pendingLock_);
    // Set before the buffer closes, so by the time the receive task answers the pending requests,
    // SendStep registers no new ones.
    linkDown_ = true;
  }
  const std::string where = peerAddress_ + " (domain " + std::to_string(domain_) + "): " + reason;
  if (lostLinkAnswer_)
    mxruntime::ReportError("remote connection closed: " + where);
  else
    mxruntime::ReportInfo("Remote client gone: " + where);
  buffer_.Close();
}
