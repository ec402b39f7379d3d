#pragma once
// The talk service's connection to the talk server and its drive: opens the
// device's port ("OpenDevice"), logs in to the drive (or takes the drive
// description from "LoginData"), keeps that description for every pattern,
// closes the port again, and hands the frames the drive sends on its own to
// the attached talk listeners.
//
// The device service TTalkService is this connection plus the device's side
// (properties, state reported to the device); tests and tools may run a
// connection without a device. Its two tasks run on the main scheduler.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "runtime/MessageText.h"
#include "runtime/MxQueue.h"
#include "runtime/MxTask.h"
#include "runtime/MxTaskControl.h"
#include "talk/DriveDescription.h"

class TTalkClient;
class TTalkListener;

class TTalkConnection {
 public:
  // Steps of the connection task.
  enum : uint8_t {
    kIdle = 0, kOpen = 1, kOpening = 2, kLogin = 3, kLoggingIn = 4, kClose = 5, kClosing = 6, kFailed = 7
  };
  // Tags of the messages the connection task sends and the one under which
  // the talk server passes on the drive's unrequested frames.
  enum : uint8_t { kOpenTag = 1, kCloseTag = 2, kLoginTag = 3, kNotifyTag = 5 };
  static constexpr uint8_t kLoginId = 0xFF;
  static constexpr uint32_t kNoHandle = 0xFFFFFFFF;

  // client: where the talk server is; the program's talk client when none.
  explicit TTalkConnection(TTalkClient* client = nullptr);
  virtual ~TTalkConnection();
  TTalkConnection(const TTalkConnection&) = delete;
  TTalkConnection& operator=(const TTalkConnection&) = delete;

  // What the device's properties "PortName" and "LoginData" say, and whether
  // a drive is connected at all (an offline device starts without a port).
  void Configure(const std::string& portName, const std::string& loginData, bool online);
  // Service states (0 Stopped .. 4 Error), as the device framework numbers them.
  void StartConnection(bool& wait);
  void StopConnection(bool& wait);

  bool Opened() const { return opened_; }
  bool Online() const { return online_; }
  uint32_t Handle() const { return opened_ ? handle_ : kNoHandle; }
  const std::string& PortName() const { return portName_; }
  const std::string& LoginData() const { return loginData_; }
  const TDriveDescription& Description() const { return description_; }
  uint8_t TalkStep() const { return talkStep_; }
  const std::string& ErrorText() const { return errorText_; }
  TTalkClient& Client() const { return client_; }
  // The queue the talk server sends unrequested frames to (tag 5).
  TMxQueue& MessageQueue() { return messageQueue_; }

  // "FlashBaseAddr" and "DeviceType" in decimal.
  bool ConnectionProperty(const std::string& name, std::string& value) const;

  // Raise "TTalkService.AddListener: listener already in list" and
  // "TTalkService.AddListener: listener isn't in list".
  void AddListener(TTalkListener& listener);
  void RemoveListener(TTalkListener& listener);
  size_t ListenerCount() const { return listeners_.size(); }

  // Takes a description known otherwise (a drive logged in by someone else);
  // the connection is online from now on.
  void ApplyDescription(const TDriveDescription& description);

  // The service's state; a device service keeps it in the device framework.
  virtual uint8_t ConnectionState() const { return state_; }
  virtual void SetConnectionState(uint8_t state) { state_ = state; }
  // Shows a failure to the user: the display set by SetTalkErrorDisplay.
  virtual void ShowErrorText(const std::string& text);

 private:
  void Step(TMxTask& task);
  void Wait(TMxTask& task);
  void SendControl(uint8_t tag, const std::string& command, const std::string& parameter,
                   const std::string& second = {});
  void SendLogin();
  void Fail();
  void MessageStep(TMxTask& task);
  void TakeOpenReply();
  void TakeCloseReply();
  void TakeLoginReply();
  void Notify(const std::string& frame);

  TTalkClient& client_;
  bool opened_ = false;
  bool online_ = false;
  bool drive_ = true;  // a device with a drive behind it
  uint32_t handle_ = 0;
  std::string portName_;
  std::string loginData_;
  TDriveDescription description_;
  std::vector<TTalkListener*> listeners_;
  uint8_t talkStep_ = kIdle;
  uint8_t replyStatus_ = 0;  // 0 none yet, 1 success, 2 failure
  std::string errorText_;
  uint8_t state_ = 0;
  TMxSignal signal_;
  TMxQueue messageQueue_;
  TMessageWriter writer_;
  TMessageReader reader_;
  TMxTaskPtr connectionTask_;
  TMxTaskPtr messageTask_;
};

// Where the connection shows its error text to the user (a message box in
// the program); nothing but the debug log when unset.
void SetTalkErrorDisplay(std::function<void(const std::string& text)> display);
