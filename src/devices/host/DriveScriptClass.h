#pragma once
// "DriveService": a script's view of a device's ports and motors. Indexes
// are those of the device's drive service, in module order.
#include <string>
#include <vector>

#include "script/host/HostClassBase.h"

class TDriveService;

class TDriveScriptInstance {
 public:
  static constexpr const char* kScriptName = "DriveService";
  using TMethodEntry = THostClassOf<TDriveScriptInstance>::TMethodEntry;
  static const std::vector<TMethodEntry>& Methods();

  TDriveScriptInstance(const THostEnvironment& environment, TContextInterface& context);

  void Connect(TContextInterface& context);
  void Disconnect(TContextInterface& context);
  void PortCount(TContextInterface& context);
  void IndexOfPortName(TContextInterface& context);
  void IndexOfPortID(TContextInterface& context);
  void PortName(TContextInterface& context);
  void PortID(TContextInterface& context);
  void MotorCount(TContextInterface& context);
  void IndexOfMotorName(TContextInterface& context);
  void IndexOfMotorID(TContextInterface& context);
  void MotorName(TContextInterface& context);
  void MotorID(TContextInterface& context);
  void UnitContainer(TContextInterface& context);
  void DeviceUnit(TContextInterface& context);

 private:
  // The connected device's drive service, looked up again on every call so
  // that a device logged out meanwhile is reported, not touched.
  TDriveService& Service(const char* method);
  // An index operand checked against count: a script gets the method's own
  // "out of range" text, and a huge integer never wraps into a valid index.
  static int PopIndex(TContextInterface& context, const char* method, const char* what, int count);

  const THostEnvironment& environment_;
  std::string deviceName_;  // empty: not connected
};

using TDriveScriptClass = THostClassOf<TDriveScriptInstance>;
