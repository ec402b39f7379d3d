/*
 * Runs one device's life. The constructor reads the profile's type and DevVars, makes the tree
 * item and starts the task, and CreateServices builds services from the profile's "Services" list
 * through the manager's service classes. StartupServices and the shut-down calls only set the
 * state and raise the signal. The task's Work then takes one step per turn: StartingStep walks the
 * services forward and StoppingStep walks them backward, sharing cursor_, passCount_ and worked_.
 * A state change of the current service raises the signal again, and OnDone fires once a pass ends
 * in Started, Stopped or Error.
 */
#include "devices/Device.h"

#include <algorithm>
#include <exception>

#include "app/log/DebugLog.h"
#include "app/model/ModelItem.h"
#include "app/registry/ProgramRegistry.h"
#include "devices/DeviceManager.h"
#include "platform/AsciiText.h"
#include "runtime/Exception.h"
#include "script/SLArray.h"
#include "script/SLDictionary.h"
#include "script/Scalars.h"

namespace {

// A profile entry that must be a string: its text, or a clear error.
std::string StringEntry(const char* where, TSLDictionary& dict, std::string_view key) {
  TSLObject* object = dict.GetObjWithName(key);
  auto* text = dynamic_cast<TSLString*>(object);
  // Any object that is not a TSLString throws, including a null lookup result, and the message
  // names the caller and the key.
  if (text == nullptr)
    throw Exception(std::string(where) + ": entry '" + std::string(key) + "' is not a string");
  return text->GetText();
}

uint8_t ParseDeviceType(TSLDictionary* profile) {
  // A missing profile, a missing entry, a non-string entry, or a text matching none of the three
  // DeviceTypeText names all give dtNone.
  if (profile == nullptr || !profile->NameExists("DeviceType")) return dtNone;
  auto* text = dynamic_cast<TSLString*>(profile->GetObjWithName("DeviceType"));
  if (text == nullptr) return dtNone;
  for (uint8_t type : {dtOnline, dtOffline, dtArchive})
    if (platform::AsciiEquals(text->GetText(), DeviceTypeText(type))) return type;
  return dtNone;
}

}  // namespace

// Any other value, dtNone included, gives "Unknown", which ParseDeviceType never matches.
const char* DeviceTypeText(uint8_t type) {
  switch (type) {
    case dtOnline: return "Online";
    case dtOffline: return "Offline";
    case dtArchive: return "Archive";
    default: return "Unknown";
  }
}

TDevice::TDevice(TDeviceManager& manager, std::string name, TSLDictionary* profile)
    : manager_(manager), name_(std::move(name)), profile_(profile), properties_(MakeSLRef<TSLDictionary>()) {
  deviceType_ = ParseDeviceType(profile_);
  // Each DevVars entry becomes a device property and must be a string. Any other value throws out
  // of the constructor before the tree item or the task exist.
  if (profile_ != nullptr && profile_->NameExists("DevVars")) {
    auto* vars = dynamic_cast<TSLDictionary*>(profile_->GetObjWithName("DevVars"));
    if (vars == nullptr) throw Exception("TDevice.Create: \"DevVars\" of the profile is not a dictionary");
    for (int i = 0; i < vars->GetCount(); ++i) {
      const std::string& key = vars->GetNameAtIndex(i);
      SetProperty(key, StringEntry("TDevice.Create: \"DevVars\"", *vars, key));
    }
  }
  // The tree asks the device for properties by name through OnGetProperty.
  item_ = &manager_.Model().CreateItem(this);
  item_->SetCaption(name_);
  item_->SetImageIndex(kImageIndex);
  item_->OnGetProperty = [this](std::string_view property) { return GetProperty(std::string(property)); };
  // The task runs Work on each turn, and it is started last, after everything Work reads is set.
  task_ = MakeTask(manager_.Scheduler());
  task_->OnExecute = [this](TMxTask& task) { Work(task); };
  task_->Start();
}

TDevice::~TDevice() {
  // Marking the device destroyed first stops Work from waiting on the signal again.
  state_ = kDeviceDestroyed;
  // The task goes before the services it steps through.
  task_.reset();
  FreeServices();
  // The item may already hang in the tree; releasing takes it out of there too.
  if (item_ != nullptr) {
    // The hook captures this, so it is cleared before the item is released.
    item_->OnGetProperty = nullptr;
    item_->Release();
  }
}

// --- Services ---------------------------------------------------------------

void TDevice::CreateServices() {
  // With no profile or no "Services" entry, no services are made and nothing is logged.
  if (profile_ == nullptr || !profile_->NameExists("Services")) return;
  auto* list = dynamic_cast<TSLArray*>(profile_->GetObjWithName("Services"));
  if (list == nullptr) {
    DebugError("TDevice.CreateServices: \"Services\" of the profile is not an array");
    return;
  }
  // List order becomes services_ order, which start-up walks forward and shut-down walks backward.
  for (int i = 0; i < list->GetCount(); ++i) {
    try {
      auto* entry = dynamic_cast<TSLDictionary*>(list->GetObjAtIndex(i));
      if (entry == nullptr) throw Exception("TDevice.CreateServices: service entry is not a dictionary");
      const std::string name = StringEntry("TDevice.CreateServices", *entry, "Name");
      const std::string profile = StringEntry("TDevice.CreateServices", *entry, "Profile");
      // Each entry's "Profile" names a registry directory whose dictionary is the service's
      // configuration. A null result is rejected by CreateService and logged here.
      CreateService(name, manager_.Registry().GetDirKey(profile));
    } catch (const std::exception& e) {
      DebugError(e.what());
    }
  }
}

TDeviceService& TDevice::CreateService(const std::string& name, TSLDictionary* config) {
  // Names are compared with AsciiEquals, the same comparison GetService and HasService use.
  if (HasService(name))
    throw Exception(std::string(ClassName()) + ".CreateService: device '" + name_ + "' has already a service with name '" +
                    name + "'");
  if (config == nullptr) throw Exception(std::string(ClassName()) + ".CreateService: service '" + name + "' has no configuration");
  // The service class comes from the configuration's own "Name", not from the instance name. For
  // example, an entry named "Main" whose configuration Name is "ProfileService" builds whatever
  // the profile subsystem registered under that name.
  const TDeviceManager::ServiceClass& serviceClass =
      manager_.GetServiceClass(StringEntry("TDevice.CreateService", *config, "Name"));
  std::unique_ptr<TDeviceService> service = serviceClass(*this, config);
  service->SetName(name);
  service->Setup();
  // The hook is set after Setup, so state changes during Setup do not reach the device.
  service->OnStateChange = [this](TDeviceService& changed, uint8_t) { ServiceStateChanged(changed); };
  services_.push_back(std::move(service));
  return *services_.back();
}

TDeviceService& TDevice::GetService(std::string_view name) const {
  for (const auto& service : services_)
    if (platform::AsciiEquals(service->Name(), name)) return *service;
  // An unknown name throws; FindService checks HasService first to get nullptr instead.
  throw Exception(std::string(ClassName()) + ".GetService: service with name '" + std::string(name) + "' not found");
}

bool TDevice::HasService(std::string_view name) const {
  return std::any_of(services_.begin(), services_.end(),
                     [&](const auto& service) { return platform::AsciiEquals(service->Name(), name); });
}

TDeviceService& TDevice::ServiceAt(int index) const {
  if (index < 0 || index >= ServiceCount())
    throw Exception(std::string(ClassName()) + ".ServiceAt: index out of bounds");
  return *services_[static_cast<size_t>(index)];
}

void TDevice::FreeServices() {
  const uint8_t state = State();
  if (state == dsStarting || state == dsStopping)
    throw Exception(std::string(ClassName()) + ".FreeServices: device not ready");
  // Cleared first, so a state change from a service being freed no longer matches Current() and
  // cannot raise the signal.
  current_ = nullptr;
  while (!services_.empty()) {
    // Out of the list before it goes, so a service that asks for its peers
    // while it is being freed never finds itself.
    std::unique_ptr<TDeviceService> service = std::move(services_.back());
    services_.pop_back();
    // The hook goes before the service, so nothing the service does while being destroyed calls
    // back into the device.
    service->OnStateChange = nullptr;
    service.reset();
  }
}

// --- Start-up and shut-down -------------------------------------------------

void TDevice::StartupServices(DoneCallback onDone) {
  // Start-up is allowed only from Stopped. After the counters are reset, the raised signal lets
  // the task's next turn run the first step.
  if (State() != dsStopped) throw Exception(std::string(ClassName()) + ".StartupServices: device not ready");
  onDone_ = std::move(onDone);
  cursor_ = 0;
  passCount_ = 0;
  worked_ = false;
  state_ = dsStarting;
  signal_.SetState(true);
}

void TDevice::ShutDownServices(DoneCallback onDone) {
  if (State() != dsStarted) throw Exception(std::string(ClassName()) + ".ShutDownServices: device not ready");
  // With tearingDown_ false, a service still Starting is treated as an error and skipped rather
  // than shut down.
  tearingDown_ = false;
  BeginStopping(std::move(onDone));
}

void TDevice::ShutDownFailedServices(DoneCallback onDone) {
  if (State() != dsError) throw Exception(std::string(ClassName()) + ".ShutDownFailedServices: device not ready");
  tearingDown_ = true;
  BeginStopping(std::move(onDone));
}

void TDevice::BeginStopping(DoneCallback onDone) {
  onDone_ = std::move(onDone);
  // Stopping begins at the last service; with 3 services, cursor_ goes 2, 1, 0. With none, cursor_
  // is -1 and the first step ends the pass at once with the device Stopped.
  cursor_ = ServiceCount() - 1;
  passCount_ = 0;
  worked_ = false;
  state_ = dsStopping;
  signal_.SetState(true);
}

void TDevice::ServiceStateChanged(TDeviceService& service) {
  const uint8_t state = State();
  // Only the current service's change wakes the device, and only during a pass; other changes are
  // seen when the cursor reaches that service.
  if ((state == dsStarting || state == dsStopping) && Current() == &service) signal_.SetState(true);
}

bool TDevice::IsRequired(const TDeviceService& service) {
  // A required service in Error fails the whole start-up; any other failed service is skipped.
  return platform::AsciiEquals(service.Name(), "TalkService") || platform::AsciiEquals(service.Name(), "ModuleService");
}

bool TDevice::CallService(TDeviceService& service, bool startup) {
  bool wait = false;
  try {
    if (startup)
      service.Startup(wait);
    else
      service.ShutDown(wait);
  } catch (const std::exception& e) {
    // The device goes on: the service is in Error, which the pass handles.
    DebugError(e.what());
    // Forced false so the device is not parked on a service that failed.
    wait = false;
    service.SetState(ssError);
  }
  // A service that asks to wait usually sets Starting inside the call; only
  // its next change, from its own task, wakes the device.
  if (wait) signal_.SetState(false);
  return wait;
}

void TDevice::Work(TMxTask& task) {
  // Set for the length of the step and cleared before an exception is rethrown, so InStep() never
  // stays true after a throw.
  inStep_ = true;
  try {
    switch (State()) {
      case dsStarting: StartingStep(); break;
      // Started here means the previous step ended the pass; this turn lowers the signal and
      // delivers OnDone.
      case dsStarted:
        signal_.SetState(false);
        CallDone();
        break;
      case dsStopping: StoppingStep(); break;
      case dsStopped:
        // Cleared here too, or a stopped device would keep the scheduler busy
        // until the next start-up.
        signal_.SetState(false);
        CallDone();
        break;
      // In Error, OnDone has already been called by StartingStep; the task only idles until the
      // next call.
      default:
        signal_.SetState(false);
        break;
    }
  } catch (...) {
    inStep_ = false;
    throw;
  }
  inStep_ = false;
  // The task waits on the signal after each step, so a signal that is still raised brings the next
  // step on the next turn.
  if (State() != kDeviceDestroyed) task.WaitFor(signal_, kMxInfinite);
}

void TDevice::CallDone() {
  // Moved out and cleared before the call, so each callback fires at most once, and a callback
  // that starts a new start-up or shut-down can set a fresh one.
  DoneCallback done = std::move(onDone_);
  onDone_ = nullptr;
  if (done) done(*this);
}

void TDevice::StartingStep() {
  // End of a pass. With 3 services and work found every time, passes 0 to 4 run, and the end of
  // pass 4 finishes because 3 >= 4 fails: count + 2 passes at most. A pass that found no work
  // finishes at once.
  if (cursor_ >= ServiceCount()) {
    current_ = nullptr;
    cursor_ = 0;
    if (worked_ && ServiceCount() >= passCount_) {
      ++passCount_;
      worked_ = false;
    } else {
      FinishStartup();
    }
    return;
  }
  TDeviceService& service = *services_[static_cast<size_t>(cursor_)];
  current_ = &service;
  switch (service.State()) {
    case ssStopped:
    case ssStarting:
      worked_ = true;
      // A service that asked to wait keeps cursor_ and current_, so it is called again when its
      // own state change wakes the device.
      if (!CallService(service, true)) {
        // A service that failed inside the call is looked at again next turn
        // (required or not); anything else moves on.
        if (service.State() == ssError) return;
        ++cursor_;
        current_ = nullptr;
      }
      break;
    case ssStarted:
      ++cursor_;
      current_ = nullptr;
      break;
    case ssError:
      current_ = nullptr;
      // A required service in Error ends start-up at once: the device goes to Error and OnDone is
      // delivered inside this step, with cursor_ left in place.
      if (IsRequired(service)) {
        state_ = dsError;
        signal_.SetState(false);
        CallDone();
      } else {
        // Left set: nothing else would wake the device for the next service.
        ++cursor_;
      }
      break;
    // An unexpected state, such as Stopping during start-up, is turned into Error with the cursor
    // unchanged, so the next turn handles the service through the ssError case.
    default:
      DebugError("TDevice.Work: wrong service state");
      service.SetState(ssError);
      break;
  }
}

void TDevice::FinishStartup() {
  // Services still Stopped or Starting after the last pass are forced to Error and logged. The
  // device counts as started even then, as long as no required service failed.
  for (const auto& service : services_) {
    if (service->State() == ssStarted) continue;
    if (service->State() != ssError) service->SetState(ssError);
    DebugError("Service " + service->Name() + " not started!");
  }
  state_ = dsStarted;
  // The log's mark of a finished login (also what the start-up benchmark waits for).
  DebugInfo("Device " + name_ + " started");
}

void TDevice::StoppingStep() {
  // Ends the pass. The bound passCount_ <= count gives the same limit of count + 2 passes as
  // start-up, and tearingDown_ is reset once the device is Stopped.
  if (cursor_ < 0) {
    current_ = nullptr;
    cursor_ = ServiceCount() - 1;
    if (worked_ && passCount_ <= ServiceCount()) {
      ++passCount_;
      worked_ = false;
    } else {
      state_ = dsStopped;
      tearingDown_ = false;
    }
    return;
  }
  TDeviceService& service = *services_[static_cast<size_t>(cursor_)];
  current_ = &service;
  switch (service.State()) {
    case ssStopped:
      --cursor_;
      current_ = nullptr;
      break;
    case ssStarting:
      // After a failed start-up, a Starting service falls through and is shut down like a started
      // one.
      if (!tearingDown_) {
        DebugError("TDevice.Work: wrong service state");
        service.SetState(ssError);
        --cursor_;
        current_ = nullptr;
        break;
      }
      [[fallthrough]];
    case ssStarted:
    case ssStopping:
    case ssError:
      worked_ = true;
      // A service whose ShutDown failed is in Error now and gets its next
      // call in the next pass, never twice in one.
      if (!CallService(service, false)) {
        --cursor_;
        current_ = nullptr;
      }
      break;
    default:
      DebugError("TDevice.Work: wrong service state");
      service.SetState(ssError);
      --cursor_;
      current_ = nullptr;
      break;
  }
}

// --- Properties -------------------------------------------------------------

void TDevice::SetProperty(const std::string& name, const std::string& value) {
  if (properties_->NameExists(name)) properties_->RemoveObjWithName(name);
  properties_->SetObjWithName(name, new TSLString(false, value));
}

std::string TDevice::GetProperty(const std::string& name) const {
  // Stored properties take precedence over the built-in names; for example, a DevVars entry
  // "DeviceName" of "Press 2" is returned instead of name_. A stored entry that is not a string
  // gives "".
  if (properties_->NameExists(name)) {
    if (auto* text = dynamic_cast<TSLString*>(properties_->GetObjWithName(name))) return text->GetText();
    return {};
  }
  if (platform::AsciiEquals(name, "DeviceName")) return name_;
  if (platform::AsciiEquals(name, "DeviceStatus")) return ServiceStateText(State());
  if (platform::AsciiEquals(name, "DeviceType")) return DeviceTypeText(deviceType_);
  return {};
}

void TDevice::SetTreeCaption(const std::string& caption) { item_->SetCaption(caption); }
