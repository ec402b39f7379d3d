/*
 * Runs two tasks that share signal_, replyStatus_ and errorText_: the connection task steps
 * through opening the port, logging in (or applying LoginData), closing and failing, sending each
 * request and then sleeping on signal_, while the message task takes replies from messageQueue_,
 * records their outcome and sets signal_ to wake it. StartConnection and StopConnection only
 * choose the next step and state and raise the signal; Step does the sending. Frames the drive
 * sends unrequested (tag 5) go to every attached listener whose Command equals the frame's first
 * byte.
 */
#include "talk/TalkConnection.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <exception>
#include <mutex>

#include "app/log/DebugLog.h"
#include "platform/AsciiText.h"
#include "runtime/Exception.h"
#include "runtime/MxMessage.h"
#include "talk/HexField.h"
#include "talk/TalkClient.h"
#include "talk/TalkListener.h"

namespace {

// The device framework's service states, also reported through ConnectionState.
enum : uint8_t { kStopped = 0, kStarting = 1, kStarted = 2, kStopping = 3, kError = 4 };
// Values of replyStatus_, set by the Take*Reply methods and read by Step.
enum : uint8_t { kNoReply = 0, kSuccess = 1, kFailure = 2 };

std::mutex displayLock;
std::function<void(const std::string&)> errorDisplay;

}  // namespace

void TTalkConnection::ShowErrorText(const std::string& text) {
  // Copied under the lock and called outside it, so a display that calls SetTalkErrorDisplay does
  // not block on the non-recursive mutex.
  std::function<void(const std::string&)> display;
  {
    std::lock_guard lock(displayLock);
    display = errorDisplay;
  }
  if (display) display(text);
}

void SetTalkErrorDisplay(std::function<void(const std::string& text)> display) {
  std::lock_guard lock(displayLock);
  errorDisplay = std::move(display);
}

TTalkConnection::TTalkConnection(TTalkClient* client)
    : client_(RequireTalkClient(client, "TTalkService")), connectionTask_(MakeTask()), messageTask_(MakeTask()) {
  messageQueue_.LogOn();
  connectionTask_->OnExecute = [this](TMxTask& task) { Step(task); };
  messageTask_->OnExecute = [this](TMxTask& task) { MessageStep(task); };
  // Both handlers are set before the tasks start, so each first run has one.
  connectionTask_->Start();
  messageTask_->Start();
}

TTalkConnection::~TTalkConnection() {
  connectionTask_.reset();
  messageTask_.reset();
  // Listeners that outlive the connection lose their pointer back to it.
  for (TTalkListener* listener : listeners_) listener->service_ = nullptr;
  messageQueue_.LogOff();
}

void TTalkConnection::Configure(const std::string& portName, const std::string& loginData, bool online) {
  portName_ = portName;
  loginData_ = loginData;
  drive_ = online;
}

void TTalkConnection::StartConnection(bool& wait) {
  const uint8_t state = ConnectionState();
  // A start already under way is only waited for; Started, Stopping and Error ignore the request.
  if (state == kStarting) {
    wait = true;  // still at it; the state change wakes the device
    return;
  }
  if (state != kStopped) return;
  // An offline device is Started at once with no port; otherwise kOpen is queued and the signal
  // wakes Step to send OpenDevice.
  if (drive_) {
    SetConnectionState(kStarting);
    wait = true;
    talkStep_ = kOpen;
  } else {
    SetConnectionState(kStarted);
  }
  signal_.SetState(true);
}

void TTalkConnection::StopConnection(bool& wait) {
  const uint8_t state = ConnectionState();
  // Only a Started or failed connection can be stopped; Stopped, Starting and Stopping return at
  // once.
  if (state != kStarted && state != kError) return;
  // A failure is already closing the device: wait for that instead of
  // closing it twice.
  if (talkStep_ == kClose || talkStep_ == kClosing) {
    SetConnectionState(kStopping);
    wait = true;
    return;
  }
  // Without an open device there is nothing to close, and the handle of a
  // failed opening may well be another device's.
  if (!opened_) {
    SetConnectionState(kStopped);
    return;
  }
  SetConnectionState(kStopping);
  wait = true;
  talkStep_ = kClose;
  signal_.SetState(true);
}

void TTalkConnection::Wait(TMxTask& task) {
  // Resetting before blocking means only a SetState(true) made later wakes the task; there is no
  // timeout.
  signal_.SetState(false);
  task.WaitFor(signal_, kMxInfinite);
}

void TTalkConnection::SendControl(uint8_t tag, const std::string& command, const std::string& parameter,
                                  const std::string& second) {
  // Control commands go to the control node, one above the transaction node; an empty second
  // parameter is left out, so CloseDevice carries one parameter and OpenDevice two.
  TMxMessage* message = writer_.NewMessage();
  writer_.PutCommand(command);
  writer_.PutParameter(parameter);
  if (!second.empty()) writer_.PutParameter(second);
  message->SetAddress(client_.ControlNode(), client_.ServerDomain(), tag);
  messageQueue_.SendMessage(message);
}

void TTalkConnection::SendLogin() {
  TMxMessage* message = writer_.NewMessage();
  // The login transaction uses kLoginId (0xFF) as its command and the open handle as its first
  // parameter.
  writer_.PutCommand(Hex(kLoginId));
  writer_.PutParameter(Hex(handle_));
  writer_.PutParameter("1");
  writer_.PutParameter("1");
  message->SetAddress(client_.TransactionNode(), client_.ServerDomain(), kLoginTag);
  messageQueue_.SendMessage(message);
}

// Inside the loop, continue runs the newly chosen step at once, while break falls through to Wait
// and return until the next signal. A successful open: kOpen sends and waits, the reply sets
// kSuccess, kOpening moves to kLogin and continues, and kLogin sends the login and waits.
void TTalkConnection::Step(TMxTask& task) {
  for (;;) {
    switch (talkStep_) {
      case kOpen:
        // Reset so the outcome of an earlier run cannot be taken for this open's reply.
        opened_ = false;
        replyStatus_ = kNoReply;
        talkStep_ = kOpening;
        try {
          SendControl(kOpenTag, "OpenDevice", portName_, "5");
        } catch (const std::exception& e) {
          errorText_ = e.what();
          talkStep_ = kFailed;
          continue;
        }
        Wait(task);
        return;
      case kOpening:
        // Woken without a reply yet: back to waiting.
        if (replyStatus_ == kNoReply) break;
        if (replyStatus_ == kSuccess) {
          opened_ = true;
          talkStep_ = kLogin;
        } else {
          talkStep_ = kFailed;
        }
        continue;
      case kLogin:
        // With LoginData the description comes from that text and no login transaction is sent.
        if (!loginData_.empty()) {
          TDriveDescription description;
          if (!ParseLoginData(loginData_, description)) {
            errorText_ = "Device login error: invalid LoginData";
            talkStep_ = kFailed;
            continue;
          }
          ApplyDescription(description);
          talkStep_ = kIdle;
          SetConnectionState(kStarted);
          break;
        }
        replyStatus_ = kNoReply;
        talkStep_ = kLoggingIn;
        try {
          SendLogin();
        } catch (const std::exception& e) {
          errorText_ = e.what();
          talkStep_ = kFailed;
          continue;
        }
        break;
      case kLoggingIn:
        if (replyStatus_ == kNoReply) break;
        if (replyStatus_ == kFailure) {
          talkStep_ = kFailed;
          continue;
        }
        talkStep_ = kIdle;
        SetConnectionState(kStarted);
        break;
      case kClose:
        replyStatus_ = kNoReply;
        talkStep_ = kClosing;
        try {
          SendControl(kCloseTag, "CloseDevice", Hex(handle_));
        } catch (const std::exception& e) {
          errorText_ = e.what();
          // Marked closed so kFailed goes to kIdle instead of trying kClose again.
          opened_ = false;
          talkStep_ = kFailed;
          continue;
        }
        break;
      case kClosing:
        if (replyStatus_ == kNoReply) break;
        // Either way the handle is done with: a second CloseDevice would
        // fail the same way, again and again.
        opened_ = false;
        if (replyStatus_ == kFailure) {
          talkStep_ = kFailed;
          continue;
        }
        talkStep_ = kIdle;
        SetConnectionState(kStopped);
        break;
      case kFailed:
        // After a failed login on an open port, state becomes Error and opened_ sends the step to
        // kClose; a successful CloseDevice reply then moves the state from Error to Stopped.
        SetConnectionState(kError);
        DebugError(errorText_);
        talkStep_ = opened_ ? kClose : kIdle;
        // Shown before the close runs, while errorText_ still holds this failure.
        ShowErrorText(errorText_);
        continue;
      default:
        break;
    }
    Wait(task);
    return;
  }
}

void TTalkConnection::MessageStep(TMxTask& task) {
  // One message per run; the task then sleeps on the queue until the next arrives.
  TMxMessage* message = messageQueue_.GetMessage();
  if (message != nullptr) {
    reader_.SetMessage(message);
    switch (message->Tag) {
      case kOpenTag:
        // A reply is taken only in the step that waits for it; a late or unexpected one is
        // released unread.
        if (talkStep_ == kOpening) TakeOpenReply();
        break;
      case kCloseTag:
        if (talkStep_ == kClosing) TakeCloseReply();
        break;
      case kLoginTag:
        if (talkStep_ == kLoggingIn) TakeLoginReply();
        break;
      case kNotifyTag:
        // Notifications are passed on whatever step the connection is in.
        Notify(message->GetString());
        break;
      default:
        break;
    }
    reader_.ReleaseMessage();
  }
  task.WaitFor(messageQueue_, kMxInfinite);
}

void TTalkConnection::TakeOpenReply() {
  reader_.GetCommand();
  const std::string status = reader_.GetParameter();
  const std::string argument = reader_.GetParameter();
  uint32_t handle = 0;
  const auto [end, ec] = std::from_chars(argument.data(), argument.data() + argument.size(), handle);
  // The handle must be a complete decimal number: "OK" with "12" gives handle 12, while "OK" with
  // "12x" or an empty argument fails as an invalid handle, and any other status makes the argument
  // the error text.
  if (status == "OK" && ec == std::errc() && end == argument.data() + argument.size() && !argument.empty()) {
    handle_ = handle;
    replyStatus_ = kSuccess;
  } else {
    errorText_ = status == "OK" ? "TalkServer: invalid device handle '" + argument + "'" : argument;
    replyStatus_ = kFailure;
  }
  signal_.SetState(true);
}

void TTalkConnection::TakeCloseReply() {
  reader_.GetCommand();
  replyStatus_ = reader_.GetParameter() == "OK" ? kSuccess : kFailure;
  signal_.SetState(true);
}

void TTalkConnection::TakeLoginReply() {
  reader_.GetCommand();
  uint32_t code = 0, n = 0;
  // An unreadable code and, after code 0, an unreadable or too large count or byte all turn into
  // code 0xBF. Code 0 with a count of 2 followed by two valid bytes yields a two-character answer.
  if (!ParseHex(reader_.GetParameter(), code)) code = 0xBF;
  std::string answer;
  if (code == 0) {
    bool complete = ParseHex(reader_.GetParameter(), n) && n <= 255;
    for (uint32_t i = 0; complete && i < n; ++i) {
      uint32_t byte = 0;
      complete = ParseHex(reader_.GetParameter(), byte) && byte <= 0xFF;
      answer.push_back(static_cast<char>(byte));
    }
    if (!complete) code = 0xBF;
  }
  if (code != 0) {
    char digits[8];
    // Only the low byte is printed as two uppercase hex digits: code 0x1A5 gives "Device login
    // error: A5".
    std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned>(code & 0xFF));
    errorText_ = std::string("Device login error: ") + digits;
    replyStatus_ = kFailure;
    DebugInfo("Error in TalkService.Work");
  } else {
    const TDriveDescription description = DecodeLoginAnswer(answer);
    // A non-empty result from the check means the decoded description is rejected, and login
    // fails.
    if (!CheckDriveDescription(description, answer.size()).empty()) {
      errorText_ = "Device login error: invalid drive description";
      replyStatus_ = kFailure;
    } else {
      ApplyDescription(description);
      replyStatus_ = kSuccess;
    }
  }
  signal_.SetState(true);
}

void TTalkConnection::ApplyDescription(const TDriveDescription& description) {
  description_ = description;
  online_ = true;
}

void TTalkConnection::Notify(const std::string& frame) {
  // The first byte is the command that selects listeners; an empty frame has none and is dropped.
  if (frame.empty()) return;
  const auto command = static_cast<uint8_t>(frame[0]);
  // A listener may detach itself, or another one, from inside its event.
  const std::vector<TTalkListener*> listeners = listeners_;
  for (TTalkListener* listener : listeners) {
    // A listener removed by an earlier OnFrame in this pass is skipped, so it is not called after
    // detaching.
    if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end()) continue;
    if (listener->Command == command && listener->OnFrame) listener->OnFrame(frame, listener->UserValue);
  }
}

bool TTalkConnection::ConnectionProperty(const std::string& name, std::string& value) const {
  // Names compare ASCII case-insensitively; an unknown name returns false and leaves value as it
  // was.
  if (platform::AsciiEquals(name, "FlashBaseAddr")) {
    value = std::to_string(description_.FlashBaseAddr);
    return true;
  }
  if (platform::AsciiEquals(name, "DeviceType")) {
    value = std::to_string(description_.DeviceType());
    return true;
  }
  return false;
}

void TTalkConnection::AddListener(TTalkListener& listener) {
  if (std::find(listeners_.begin(), listeners_.end(), &listener) != listeners_.end())
    throw Exception("TTalkService.AddListener: listener already in list");
  listeners_.push_back(&listener);
  // The back pointer lets the destructor detach listeners that are still attached.
  listener.service_ = this;
}

void TTalkConnection::RemoveListener(TTalkListener& listener) {
  const auto at = std::find(listeners_.begin(), listeners_.end(), &listener);
  if (at == listeners_.end()) throw Exception("TTalkService.AddListener: listener isn't in list");
  listeners_.erase(at);
  listener.service_ = nullptr;
}
