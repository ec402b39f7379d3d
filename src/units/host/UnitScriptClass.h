#pragma once
// "UnitService": a script's view of a device's units. Units are addressed
// by their index in the service's unit list, which is sorted by the UUID
// written in decimal.
#include <string>
#include <vector>

#include "script/host/HostClassBase.h"

class TDeviceUnit;
class TUnitService;

class TUnitScriptInstance {
 public:
  static constexpr const char* kScriptName = "UnitService";
  using TMethodEntry = THostClassOf<TUnitScriptInstance>::TMethodEntry;
  static const std::vector<TMethodEntry>& Methods();

  TUnitScriptInstance(const THostEnvironment& environment, TContextInterface& context);

  void Connect(TContextInterface& context);
  void Disconnect(TContextInterface& context);
  void GetOffset(TContextInterface& context);
  void GetScale(TContextInterface& context);
  void GetCaption(TContextInterface& context);
  void GetBaseUnit(TContextInterface& context);
  void GetSize(TContextInterface& context);
  // Announced under their names; they take nothing and do nothing.
  void NoEffect(TContextInterface& context);

 private:
  // The connected device's unit service, looked up again on every call so
  // that a device logged out meanwhile is reported, not touched.
  TUnitService& Service(const char* method);
  const TDeviceUnit& UnitAt(TContextInterface& context, const char* method);

  const THostEnvironment& environment_;
  std::string deviceName_;  // empty: not connected
};

using TUnitScriptClass = THostClassOf<TUnitScriptInstance>;
