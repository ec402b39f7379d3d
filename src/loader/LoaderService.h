#pragma once
// The loader service ("LoaderService"): moves large amounts of data to and
// from the drive for one loader client at a time, the others waiting in
// connection order. Its own task calls the current client's callback,
// hands the command to the selected plugin and waits for the plugin, while
// the loader dialog shows the client's progress and log.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "devices/DeviceService.h"
#include "loader/LoaderClient.h"
#include "loader/LoaderDialog.h"
#include "loader/LoaderPlugin.h"
#include "platform/AsciiText.h"
#include "runtime/MxTask.h"
#include "runtime/MxTaskControl.h"

class TBasicTalkService;

class TLoaderService : public TDeviceService {
 public:
  static constexpr const char* kServiceName = "LoaderService";
  static constexpr const char* kInitialError = "*** ERROR ***";
  static constexpr const char* kMissingAction = "*** ERROR: missing client action ***";
  static constexpr const char* kNoPlugin = "*** ERROR: no plugin selected ***";
  static constexpr const char* kPluginError = "*** ERROR: plugin error ***";

  enum TWorkState : uint8_t { wsIdle = 0, wsCalling = 1, wsWaiting = 2, wsClosing = 3, wsError = 4 };
  enum TClientAction : uint8_t { caConnect = 0, caDisconnect = 1, caExecute = 2 };

  TLoaderService(TDevice& device, TSLDictionary* config);
  ~TLoaderService() override;

  const char* ClassName() const override { return "TLoaderService"; }
  void Startup(bool& wait) override;
  void ShutDown(bool& wait) override;
  void Kill() override;

  // Raises ".RegisterPlugin: duplicate plugin <name>" for a name taken.
  void RegisterPlugin(const std::string& name, std::unique_ptr<TLoaderPlugin> plugin);
  TLoaderPlugin* FindPlugin(const std::string& name) const;
  size_t PluginCount() const { return plugins_.size(); }
  TLoaderPlugin* CurrentPlugin() const { return plugin_; }

  uint8_t WorkState() const { return workState_; }
  const std::string& ErrorText() const { return errorText_; }
  TLoaderClient* CurrentClient() const { return current_; }
  const std::vector<TLoaderClient*>& Clients() const { return clients_; }
  // Made when the first client's turn comes.
  TLoaderDialog* Dialog() const { return dialog_.get(); }

 private:
  friend class TLoaderClient;
  struct TNameLess {
    bool operator()(const std::string& a, const std::string& b) const { return platform::AsciiCompare(a, b) < 0; }
  };

  [[noreturn]] void Fail(const std::string& reason) const;
  void AddClient(TLoaderClient& client);
  void RemoveClient(TLoaderClient& client);
  void RequestExecution(TLoaderClient& client, TLoaderClient::TCallback callback);
  void ClientAction(TLoaderClient& client, uint8_t action);
  void SetClientState(TLoaderClient& client, uint8_t state);
  void SetCurrentPlugin(const std::string& name);

  void Wake();
  void Step(TMxTask& task);
  // Runs the work states until one has to wait.
  void Work();
  bool StartNextClient();
  void StopCurrentClient();
  void ShowLoaderDialog();
  void CallClient();
  void ExecuteLoaderCallback(TLoaderClient& client);
  void SetError(std::string text);
  void AbortPlugin();
  void ButtonPressed();

  TBasicTalkService* talk_ = nullptr;
  std::map<std::string, std::unique_ptr<TLoaderPlugin>, TNameLess> plugins_;
  TLoaderPlugin* plugin_ = nullptr;
  std::vector<TLoaderClient*> clients_;
  TLoaderClient* current_ = nullptr;
  uint8_t workState_ = wsIdle;
  std::string errorText_ = kInitialError;
  // The current turn ended in an error: the client hears it when released.
  bool turnFailed_ = false;
  std::unique_ptr<TLoaderDialog> dialog_;
  TMxSignal signal_;
  TMxTaskPtr task_;
};
