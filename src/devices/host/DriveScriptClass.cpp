/*
 * Carries out the "DriveService" script class. A script connects an instance to a device by name.
 * Every other method looks up that device's "DriveService" service again through the device
 * manager, checks that it is a drive service, and reads ports, motors or units from it. Only the
 * device name is held, so a device that has been removed shows up as a lookup error rather than a
 * stale reference. Index arguments are checked against the service's current count before use.
 */
#include "devices/host/DriveScriptClass.h"

#include "devices/DeviceManager.h"
#include "devices/modules/DriveService.h"

namespace {
constexpr const char* kName = "DriveService";

std::string Who(const char* method) { return std::string(kName) + "." + method; }
}  // namespace

const std::vector<TDriveScriptInstance::TMethodEntry>& TDriveScriptInstance::Methods() {
  static const std::vector<TMethodEntry> methods = {
      {"Connect", &TDriveScriptInstance::Connect},
      {"Disconnect", &TDriveScriptInstance::Disconnect},
      {"PortCount", &TDriveScriptInstance::PortCount},
      {"IndexOfPortName", &TDriveScriptInstance::IndexOfPortName},
      {"IndexOfPortID", &TDriveScriptInstance::IndexOfPortID},
      {"PortName", &TDriveScriptInstance::PortName},
      {"PortID", &TDriveScriptInstance::PortID},
      {"MotorCount", &TDriveScriptInstance::MotorCount},
      {"IndexOfMotorName", &TDriveScriptInstance::IndexOfMotorName},
      {"IndexOfMotorID", &TDriveScriptInstance::IndexOfMotorID},
      {"MotorName", &TDriveScriptInstance::MotorName},
      {"MotorID", &TDriveScriptInstance::MotorID},
      {"UnitContainer", &TDriveScriptInstance::UnitContainer},
      {"DeviceUnit", &TDriveScriptInstance::DeviceUnit},
  };
  return methods;
}

TDriveScriptInstance::TDriveScriptInstance(const THostEnvironment& environment, TContextInterface&)
    : environment_(environment) {}

// The lookup is repeated on every call. With no name stored it raises "DriveService.<method>: not
// connected", and it raises a different error when the service found is not a drive service.
TDriveService& TDriveScriptInstance::Service(const char* method) {
  if (deviceName_.empty()) throw Exception(Who(method) + ": not connected");
  TDeviceService& service =
      environment_.Need<TDeviceManager>(Who(method), "device manager").GetDeviceService(deviceName_, kName);
  auto* drive = dynamic_cast<TDriveService*>(&service);
  if (drive == nullptr) throw Exception(Who(method) + ": service '" + kName + "' is no drive service");
  return *drive;
}

// Pops an index from 0 to count - 1; count is widened to 64 bits before the subtraction, e.g.
// count 4 gives 0 to 3.
int TDriveScriptInstance::PopIndex(TContextInterface& context, const char* method, const char* what, int count) {
  return static_cast<int>(hostclass::PopRanged(context, Who(method), what, 0, static_cast<int64_t>(count) - 1));
}

// The old name is cleared first, so a failed lookup or type check leaves the instance disconnected
// rather than still on the previous device.
void TDriveScriptInstance::Connect(TContextInterface& context) {
  const std::string name = context.PopString();
  deviceName_.clear();
  TDeviceService& service =
      environment_.Need<TDeviceManager>(Who("Connect"), "device manager").GetDeviceService(name, kName);
  if (dynamic_cast<TDriveService*>(&service) == nullptr)
    throw Exception(Who("Connect") + ": service '" + kName + "' is no drive service");
  deviceName_ = name;
}

void TDriveScriptInstance::Disconnect(TContextInterface&) { deviceName_.clear(); }

// --- Ports.

void TDriveScriptInstance::PortCount(TContextInterface& context) {
  context.PushInteger(Service("PortCount").PortCount());
}

void TDriveScriptInstance::IndexOfPortName(TContextInterface& context) {
  const TDriveService& service = Service("IndexOfPortName");
  // The popped name is handed to the service as is, and whatever index it returns is pushed
  // unchanged.
  context.PushInteger(service.IndexOfPortName(context.PopString()));
}

void TDriveScriptInstance::IndexOfPortID(TContextInterface& context) {
  const TDriveService& service = Service("IndexOfPortID");
  context.PushInteger(service.IndexOfPortID(context.PopInteger()));
}

void TDriveScriptInstance::PortName(TContextInterface& context) {
  const TDriveService& service = Service("PortName");
  // The service is fetched before the index is popped, because its current port count bounds the
  // index.
  context.PushString(service.PortName(PopIndex(context, "PortName", "port index", service.PortCount())));
}

void TDriveScriptInstance::PortID(TContextInterface& context) {
  const TDriveService& service = Service("PortID");
  context.PushInteger(service.PortID(PopIndex(context, "PortID", "port index", service.PortCount())));
}

// --- Motors.

void TDriveScriptInstance::MotorCount(TContextInterface& context) {
  context.PushInteger(Service("MotorCount").MotorCount());
}

void TDriveScriptInstance::IndexOfMotorName(TContextInterface& context) {
  const TDriveService& service = Service("IndexOfMotorName");
  context.PushInteger(service.IndexOfMotorName(context.PopString()));
}

void TDriveScriptInstance::IndexOfMotorID(TContextInterface& context) {
  const TDriveService& service = Service("IndexOfMotorID");
  context.PushInteger(service.IndexOfMotorID(context.PopInteger()));
}

void TDriveScriptInstance::MotorName(TContextInterface& context) {
  const TDriveService& service = Service("MotorName");
  // As with ports, the motor count read from the service bounds the popped index.
  context.PushString(service.MotorName(PopIndex(context, "MotorName", "motor index", service.MotorCount())));
}

void TDriveScriptInstance::MotorID(TContextInterface& context) {
  const TDriveService& service = Service("MotorID");
  context.PushInteger(service.MotorID(PopIndex(context, "MotorID", "motor index", service.MotorCount())));
}

// --- Units. The text on top of the stack is the lookup's second argument.

void TDriveScriptInstance::UnitContainer(TContextInterface& context) {
  const TDriveService& service = Service("UnitContainer");
  const std::string second = context.PopString();
  const std::string first = context.PopString();
  context.PushString(service.UnitContainer(first, second));
}

void TDriveScriptInstance::DeviceUnit(TContextInterface& context) {
  const TDriveService& service = Service("DeviceUnit");
  const std::string second = context.PopString();
  const std::string first = context.PopString();
  context.PushString(service.DeviceUnit(first, second));
}
