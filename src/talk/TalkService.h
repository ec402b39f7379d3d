#pragma once
// The talk service ("TalkService"): the device service that connects its
// device to the drive. The connection does the work; the service gives it
// the device's properties "PortName" and "LoginData", keeps its state in the
// device framework (so the device learns of every change) and answers the
// properties "FlashBaseAddr" and "DeviceType".
//
// TBasicTalkService adds the protocol's pattern instances; every other
// service of the device adds its records through them.
#include <string>

#include "devices/DeviceService.h"
#include "talk/BasicTalkPatterns.h"
#include "talk/TalkConnection.h"

class TTalkService : public TDeviceService, public TTalkConnection {
 public:
  TTalkService(TDevice& device, TSLDictionary* config, TTalkClient* client = nullptr);

  const char* ClassName() const override { return "TTalkService"; }
  void Setup() override;
  void Startup(bool& wait) override { StartConnection(wait); }
  void ShutDown(bool& wait) override { StopConnection(wait); }
  // Raises "kill not implemented".
  void Kill() override;
  void GetProperty(const std::string& name, std::string& value, bool& handled) override;
  using TDeviceService::GetProperty;

  uint8_t ConnectionState() const override { return State(); }
  void SetConnectionState(uint8_t state) override { SetState(state); }
  // The device framework's message box.
  void ShowErrorText(const std::string& text) override;
};

class TBasicTalkService : public TTalkService {
 public:
  TBasicTalkService(TDevice& device, TSLDictionary* config, TTalkClient* client = nullptr)
      : TTalkService(device, config, client), Patterns(*this) {}
  const char* ClassName() const override { return "TBasicTalkService"; }

  TBasicTalkPatterns Patterns;
};
