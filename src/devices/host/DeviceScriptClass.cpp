/*
 * Carries out the methods of the "Device" script class. Each method reaches the device manager or
 * the talk server through the host environment, and the device is looked up afresh by name on
 * every call. CreateDevice works in phases: the first call builds and configures the device and
 * starts its services through wait_. While that start-up, or the logout of a failed device, is
 * pending, the method is called again with the phase set, and CheckStarted decides the outcome.
 * DestroyDevice uses the same wait, so the script goes on only after the logout has finished.
 */
#include "devices/host/DeviceScriptClass.h"

#include <charconv>
#include <utility>

#include "devices/DeviceManager.h"
#include "talk/TalkServer.h"

namespace {
// Prefix of every error text built by Who, e.g. Who("CreateDevice") gives "Device.CreateDevice".
constexpr const char* kName = "Device";
// The phases of CreateDevice once the start-up has been set going, and
// once a device that failed to start is being removed.
constexpr int32_t kStarting = 1;
constexpr int32_t kRemovingFailed = 2;
// Upper bound of the property count CreateDevice accepts, which limits how many name/value pairs
// it pops.
constexpr int64_t kMaxProperties = 4096;

std::string Who(const char* method) { return std::string(kName) + "." + method; }

// Looks the talk server up through the environment, passing who and the name of the need for its
// error text.
TTalkServer& TalkServer(const THostEnvironment& environment, const std::string& who) {
  return environment.Need<TTalkServer>(who, "talk server");
}
}  // namespace

// Table from script method name to member, built once on first use.
const std::vector<TDeviceScriptInstance::TMethodEntry>& TDeviceScriptInstance::Methods() {
  static const std::vector<TMethodEntry> methods = {
      {"CreateDevice", &TDeviceScriptInstance::CreateDevice},
      {"DestroyDevice", &TDeviceScriptInstance::DestroyDevice},
      {"AssignDevice", &TDeviceScriptInstance::AssignDevice},
      {"GetDeviceVar", &TDeviceScriptInstance::GetDeviceVar},
      {"GetServiceVar", &TDeviceScriptInstance::GetServiceVar},
      {"GetDeviceCount", &TDeviceScriptInstance::GetDeviceCount},
      {"GetDeviceNames", &TDeviceScriptInstance::GetDeviceNames},
      {"GetPortCount", &TDeviceScriptInstance::GetPortCount},
      {"GetPortNames", &TDeviceScriptInstance::GetPortNames},
      {"GetServiceCount", &TDeviceScriptInstance::GetServiceCount},
      {"GetServiceNames", &TDeviceScriptInstance::GetServiceNames},
  };
  return methods;
}

TDeviceScriptInstance::TDeviceScriptInstance(const THostEnvironment& environment, TContextInterface&)
    : environment_(environment) {}

// The whole text must be a decimal number: "9600" gives 9600, while "9600 " (trailing text), "",
// "0", "-1" and "4294967296" all raise.
uint32_t TDeviceScriptInstance::ParseBaudRate(const std::string& text, const std::string& who) {
  uint64_t rate = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, rate);
  if (error != std::errc() || stop != end || rate == 0 || rate > UINT32_MAX)
    throw Exception(who + ": invalid baud rate '" + text + "'");
  return static_cast<uint32_t>(rate);
}

TDevice& TDeviceScriptInstance::Assigned() {
  if (deviceName_.empty()) throw Exception("Device not assigend");
  return environment_.Need<TDeviceManager>(kName, "device manager").GetDevice(deviceName_);
}

// Phase 0 is a fresh call. kStarting resumes after the start-up wait; kRemovingFailed comes after
// a failed device has been logged out and reports the failure kept in failedName_. The phase is
// set back to 0 before anything can throw. Any other phase returns without action.
void TDeviceScriptInstance::CreateDevice(TContextInterface& context) {
  if (context.GetPhase() == kStarting) {
    context.SetPhase(0);
    CheckStarted(context);
    return;
  }
  if (context.GetPhase() == kRemovingFailed) {
    context.SetPhase(0);
    throw Exception(Who("CreateDevice") + ": start-up of device '" + std::exchange(failedName_, {}) + "' failed");
  }
  if (context.GetPhase() != 0) return;
  StartNewDevice(context);
}

// The stack holds, from the top: profile, name, the property count, then count pairs with each
// value above its name. All of it is popped before the device is created.
void TDeviceScriptInstance::StartNewDevice(TContextInterface& context) {
  const std::string who = Who("CreateDevice");
  TDeviceManager& devices = environment_.Need<TDeviceManager>(who, "device manager");
  // One live device per instance: creating another while the assigned one still exists raises, but
  // a stored name whose device is gone is simply replaced.
  if (!deviceName_.empty() && devices.HasDevice(deviceName_)) throw Exception("Device already assigend");
  const std::string profile = context.PopString();
  const std::string name = context.PopString();
  const int64_t count = hostclass::PopRanged(context, who, "property count", 0, kMaxProperties);
  std::vector<std::pair<std::string, std::string>> properties;  // name, value
  for (int64_t i = 0; i < count; ++i) {
    std::string value = context.PopString();
    properties.emplace_back(context.PopString(), std::move(value));
  }
  TDevice& device = devices.CreateDevice(name, profile);
  try {
    for (const auto& [property, value] : properties) device.SetProperty(property, value);
    // If the device has a "BaudRate" property, that rate is set on the talk server port named by
    // its "PortName" property before the services are made.
    const std::string baud = device.GetProperty("BaudRate");
    if (!baud.empty()) {
      const uint32_t rate = ParseBaudRate(baud, who);
      const std::string port = device.GetProperty("PortName");
      if (!TalkServer(environment_, who).SetBaudRate(port, rate))
        throw Exception(who + ": port '" + port + "' not found");
    }
    device.CreateServices();
  } catch (...) {
    devices.RemoveDevice(device);  // nothing half made stays behind
    throw;
  }
  // The name is stored before start-up begins, so CheckStarted can find the device again by name.
  deviceName_ = name;
  // StartupServices gets a callback, wrapped by wait_.Guard, that completes the wait. If nothing
  // is pending once Start returns, the result is checked at once instead of in a later phase.
  wait_.Start(context, [&] { device.StartupServices(wait_.Guard([this](IDevice&) { wait_.Complete(); })); });
  if (wait_.Pending())
    context.SetPhase(kStarting);  // continued into CheckStarted
  else
    CheckStarted(context);
}

// A start-up that failed is not reported as a device: the device is
// dropped (its services shut down as a logout does), and the script hears
// of it once it is gone, so that it never sees it listed afterwards.
void TDeviceScriptInstance::CheckStarted(TContextInterface& context) {
  // The device is looked up by name again, because it may have been removed while its start-up
  // ran.
  TDeviceManager& devices = environment_.Need<TDeviceManager>(Who("CreateDevice"), "device manager");
  if (deviceName_.empty() || !devices.HasDevice(deviceName_))
    throw Exception(Who("CreateDevice") + ": device '" + deviceName_ + "' was removed during its start-up");
  TDevice& device = devices.GetDevice(deviceName_);
  if (device.State() == dsStarted) return;
  // From here the device counts as failed: its name moves to failedName_, and the instance has no
  // device assigned.
  failedName_ = std::exchange(deviceName_, std::string());
  // A device in error is logged out. If that takes a wait, the kRemovingFailed phase reports the
  // failure once the logout is done. A device in any other state is removed at once.
  if (device.State() == dsError) {
    wait_.Start(context, [&] { devices.LogOut(device, wait_.Guard([this] { wait_.Complete(); })); });
    if (wait_.Pending()) {
      context.SetPhase(kRemovingFailed);
      return;
    }
  } else {
    devices.RemoveDevice(device);
  }
  // Reached after an immediate removal or a logout that completed inside Start; failedName_ is
  // emptied as the text is built.
  throw Exception(Who("CreateDevice") + ": start-up of device '" + std::exchange(failedName_, {}) + "' failed");
}

// The removal itself runs in a later scheduler turn of the device manager,
// never inside the device's own step; the script goes on once it is done.
void TDeviceScriptInstance::DestroyDevice(TContextInterface& context) {
  // A call with a phase set returns without action.
  if (context.GetPhase() != 0) return;
  TDevice& device = Assigned();
  TDeviceManager& devices = device.Manager();
  wait_.Start(context, [&] {
    // The name is captured so the completion clears deviceName_ only if it still names this
    // device; an AssignDevice made in between keeps its new name.
    devices.LogOut(device, wait_.Guard([this, name = deviceName_] {
      if (deviceName_ == name) deviceName_.clear();
      wait_.Complete();
    }));
  });
}

void TDeviceScriptInstance::AssignDevice(TContextInterface& context) {
  const std::string name = context.PopString();
  TDevice& device = environment_.Need<TDeviceManager>(Who("AssignDevice"), "device manager").GetDevice(name);
  // The name stored is the one the device reports, not the popped text.
  deviceName_ = device.Name();
}

void TDeviceScriptInstance::GetDeviceVar(TContextInterface& context) {
  const std::string property = context.PopString();
  context.PushString(Assigned().GetProperty(property));
}

void TDeviceScriptInstance::GetServiceVar(TContextInterface& context) {
  const std::string property = context.PopString();
  // The service name lies below the property name on the stack.
  const std::string service = context.PopString();
  context.PushString(Assigned().GetService(service).GetProperty(property));
}

void TDeviceScriptInstance::GetDeviceCount(TContextInterface& context) {
  context.PushInteger(environment_.Need<TDeviceManager>(Who("GetDeviceCount"), "device manager").DeviceCount());
}

void TDeviceScriptInstance::GetDeviceNames(TContextInterface& context) {
  const std::vector<std::string> names = environment_.Need<TDeviceManager>(Who("GetDeviceNames"), "device manager").DeviceNames();
  // The accepted range is 0 to count - 1, e.g. with 3 devices the index must be 0, 1 or 2.
  const int64_t index =
      hostclass::PopRanged(context, Who("GetDeviceNames"), "index", 0, static_cast<int64_t>(names.size()) - 1);
  context.PushString(names[static_cast<size_t>(index)]);
}

void TDeviceScriptInstance::GetPortCount(TContextInterface& context) {
  context.PushInteger(static_cast<int64_t>(TalkServer(environment_, Who("GetPortCount")).PortCount()));
}

void TDeviceScriptInstance::GetPortNames(TContextInterface& context) {
  TTalkServer& server = TalkServer(environment_, Who("GetPortNames"));
  const int64_t index =
      hostclass::PopRanged(context, Who("GetPortNames"), "index", 0, static_cast<int64_t>(server.PortCount()) - 1);
  context.PushString(server.PortNameAt(static_cast<size_t>(index)));
}

void TDeviceScriptInstance::GetServiceCount(TContextInterface& context) {
  context.PushInteger(Assigned().ServiceCount());
}

void TDeviceScriptInstance::GetServiceNames(TContextInterface& context) {
  TDevice& device = Assigned();
  // The index is range-checked against ServiceCount() - 1 and only then narrowed to int.
  const int64_t index = hostclass::PopRanged(context, Who("GetServiceNames"), "index", 0, device.ServiceCount() - 1);
  context.PushString(device.ServiceAt(static_cast<int>(index)).Name());
}
