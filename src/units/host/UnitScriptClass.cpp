/*
 * Serves the "UnitService" script class. Connect stores a device name once the device manager
 * gives a unit service for it. Each getter looks that service up again, picks a unit by index from
 * the UUID-sorted list and pushes one of its values. Errors name the method as
 * "UnitService.<method>".
 */
#include "units/host/UnitScriptClass.h"

#include <algorithm>

#include "devices/DeviceManager.h"
#include "units/UnitManager.h"
#include "units/UnitService.h"

namespace {
constexpr const char* kName = "UnitService";

std::string Who(const char* method) { return std::string(kName) + "." + method; }
}  // namespace

const std::vector<TUnitScriptInstance::TMethodEntry>& TUnitScriptInstance::Methods() {
  // Built once on the first call. The seven setter and converter names all map to NoEffect.
  static const std::vector<TMethodEntry> methods = {
      {"Connect", &TUnitScriptInstance::Connect},
      {"Disconnect", &TUnitScriptInstance::Disconnect},
      {"GetOffset", &TUnitScriptInstance::GetOffset},
      {"GetScale", &TUnitScriptInstance::GetScale},
      {"GetCaption", &TUnitScriptInstance::GetCaption},
      {"GetBaseUnit", &TUnitScriptInstance::GetBaseUnit},
      {"GetSize", &TUnitScriptInstance::GetSize},
      {"SetOffset", &TUnitScriptInstance::NoEffect},
      {"SetScale", &TUnitScriptInstance::NoEffect},
      {"SetBaseUnit", &TUnitScriptInstance::NoEffect},
      {"SetCaption", &TUnitScriptInstance::NoEffect},
      {"AssignUnit", &TUnitScriptInstance::NoEffect},
      {"ValueToData", &TUnitScriptInstance::NoEffect},
      {"DataToValue", &TUnitScriptInstance::NoEffect},
  };
  return methods;
}

TUnitScriptInstance::TUnitScriptInstance(const THostEnvironment& environment, TContextInterface&)
    : environment_(environment) {}

TUnitService& TUnitScriptInstance::Service(const char* method) {
  // An empty name means no Connect has succeeded, or Disconnect has been called since.
  if (deviceName_.empty()) throw Exception(Who(method) + ": not connected");
  TDeviceService& service = environment_.Need<TDeviceManager>(Who(method), "device manager").GetDeviceService(deviceName_, kName);
  auto* units = dynamic_cast<TUnitService*>(&service);
  if (units == nullptr) throw Exception(Who(method) + ": service '" + kName + "' is no unit service");
  return *units;
}

const TDeviceUnit& TUnitScriptInstance::UnitAt(TContextInterface& context, const char* method) {
  const TUnitService& service = Service(method);
  std::vector<const TDeviceUnit*> units;
  for (const auto& [uuid, unit] : service.DeviceUnits()) units.push_back(&unit);
  // The order compares decimal text, not numbers. UUIDs 9 and 10 sort as "10" before "9", so 10
  // gets index 0, and a negative UUID's "-" sorts before every digit.
  std::sort(units.begin(), units.end(), [](const TDeviceUnit* a, const TDeviceUnit* b) {
    return std::to_string(a->UUID()) < std::to_string(b->UUID());
  });
  // The index is popped only after the service is found, so an unconnected call raises before
  // touching the stack. The index must lie between 0 and the unit count minus one.
  const int64_t index = hostclass::PopRanged(context, Who(method), "unit index", 0,
                                             static_cast<int64_t>(units.size()) - 1);
  return *units[static_cast<size_t>(index)];
}

void TUnitScriptInstance::Connect(TContextInterface& context) {
  const std::string name = context.PopString();
  // Cleared first, so a failed Connect leaves the instance unconnected rather than still on the
  // previous device.
  deviceName_.clear();
  TDeviceService& service = environment_.Need<TDeviceManager>(Who("Connect"), "device manager").GetDeviceService(name, kName);
  if (dynamic_cast<TUnitService*>(&service) == nullptr)
    throw Exception(Who("Connect") + ": service '" + kName + "' is no unit service");
  deviceName_ = name;
}

void TUnitScriptInstance::Disconnect(TContextInterface&) { deviceName_.clear(); }

void TUnitScriptInstance::GetOffset(TContextInterface& context) {
  const TDeviceUnit& unit = UnitAt(context, "GetOffset");
  // The unit's index is popped first, inside UnitAt, and then the unit system's name, which must
  // match exactly.
  const TUnitSystem system = StrToUnitSystem(context.PopString());
  context.PushReal(unit.GetUnitInfo(system).Offset);
}

void TUnitScriptInstance::GetScale(TContextInterface& context) {
  const TDeviceUnit& unit = UnitAt(context, "GetScale");
  const TUnitSystem system = StrToUnitSystem(context.PopString());
  context.PushReal(unit.GetUnitInfo(system).Scale);
}

// In the program's current unit system.
void TUnitScriptInstance::GetCaption(TContextInterface& context) {
  const TDeviceUnit& unit = UnitAt(context, "GetCaption");
  const TUnitManager& units = environment_.Need<TUnitManager>(Who("GetCaption"), "unit manager");
  context.PushString(unit.GetCaption(units.UnitSystem()));
}

// They take their index and give nothing.
void TUnitScriptInstance::GetBaseUnit(TContextInterface& context) { context.PopInteger(); }
void TUnitScriptInstance::GetSize(TContextInterface& context) { context.PopInteger(); }

void TUnitScriptInstance::NoEffect(TContextInterface&) {}
