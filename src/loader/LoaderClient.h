#pragma once
// A loader client: whoever wants data moved through the loader service. It
// connects, asks for execution with a callback, and when its turn comes the
// service calls the callback each time it is ready for the next command;
// the callback answers with exactly one of SetData, Finish and Abort.
#include <cstdint>
#include <functional>
#include <string>

class TLoaderService;

class TLoaderClient {
 public:
  using TCallback = std::function<void(TLoaderClient&)>;
  enum TClientState : uint8_t { csDisconnected = 0, csConnected = 1, csExecuteRequested = 2, csCurrent = 3 };
  enum TCommand : uint8_t { cmNone = 0, cmSetData = 1, cmFinish = 2, cmAbort = 3 };

  TLoaderClient() = default;
  virtual ~TLoaderClient();
  TLoaderClient(const TLoaderClient&) = delete;
  TLoaderClient& operator=(const TLoaderClient&) = delete;

  virtual const char* ClassName() const { return "TLoaderClient"; }

  void Connect(TLoaderService& service);
  void Disconnect();
  void Execute(TCallback callback);

  // Only while the client is current.
  void SetPlugin(const std::string& name);
  void SetActionText(const std::string& text);
  void SetProgress(int32_t percent);
  void AddLogText(const std::string& text);

  // The commands of a callback. SetData's data stays the client's and must
  // live until the next callback (a reader plugin writes into it).
  void SetData(uint32_t address, void* data, bool last, uint32_t length);
  void Finish();
  void Abort();

  std::string Title;
  // Set by the dialog's button; the callback is expected to answer Abort.
  bool AbortRequested = false;
  // Called when the service lets the client go after its turn; failed
  // when the turn ended in an error (the log says which).
  std::function<void(TLoaderClient&, bool failed)> OnReleased;

  uint8_t State() const { return state_; }
  bool IsConnected() const { return service_ != nullptr; }
  TLoaderService* Service() const { return service_; }

 private:
  friend class TLoaderService;
  [[noreturn]] void Fail(const char* operation, const std::string& reason) const;
  void CheckCurrent(const char* operation) const;
  void CheckCommand(const char* operation) const;

  TLoaderService* service_ = nullptr;
  uint8_t state_ = csDisconnected;
  TCallback callback_;
  bool inCallback_ = false;
  uint8_t command_ = cmNone;
  uint32_t address_ = 0;
  void* data_ = nullptr;
  uint32_t length_ = 0;
  bool last_ = false;
};
