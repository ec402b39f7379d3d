#pragma once
// "Device": creates, starts, takes over and removes devices of the device
// manager from a script, and reads their properties and services. The
// instance refers to at most one device, by name, so that a device removed
// elsewhere is never touched through a stale pointer.
#include <string>
#include <vector>

#include "script/host/HostClassBase.h"
#include "script/host/HostWait.h"

class TDevice;

class TDeviceScriptInstance {
 public:
  static constexpr const char* kScriptName = "Device";
  using TMethodEntry = THostClassOf<TDeviceScriptInstance>::TMethodEntry;
  static const std::vector<TMethodEntry>& Methods();

  TDeviceScriptInstance(const THostEnvironment& environment, TContextInterface& context);

  void CreateDevice(TContextInterface& context);
  void DestroyDevice(TContextInterface& context);
  void AssignDevice(TContextInterface& context);
  void GetDeviceVar(TContextInterface& context);
  void GetServiceVar(TContextInterface& context);
  void GetDeviceCount(TContextInterface& context);
  void GetDeviceNames(TContextInterface& context);
  void GetPortCount(TContextInterface& context);
  void GetPortNames(TContextInterface& context);
  void GetServiceCount(TContextInterface& context);
  void GetServiceNames(TContextInterface& context);

  // The text of the "BaudRate" property as a rate: a decimal number from 1
  // to 4294967295, else "<who>: invalid baud rate '<text>'".
  static uint32_t ParseBaudRate(const std::string& text, const std::string& who);

 private:
  // The assigned device; "Device not assigend" when there is none.
  TDevice& Assigned();
  void StartNewDevice(TContextInterface& context);
  void CheckStarted(TContextInterface& context);

  const THostEnvironment& environment_;
  std::string deviceName_;  // empty: none assigned
  std::string failedName_;  // a device whose start-up failed, while it is removed
  THostWait wait_;
};

using TDeviceScriptClass = THostClassOf<TDeviceScriptInstance>;
