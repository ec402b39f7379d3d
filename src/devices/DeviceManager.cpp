/*
 * Owns the program's devices in a map sorted by name, the service-class table and the module tree
 * model whose root holds each device's node. CreateDevice builds a device from a profile in the
 * "Devices" directory. RemoveDevice sends a Started or Error device through LogOut, which shuts
 * its services down and frees the device in a deferred task, and discards any other device at
 * once. Discard keeps a device that is inside its own step alive until a deferred task drops it.
 */
#include "devices/DeviceManager.h"

#include "app/registry/ProgramRegistry.h"
#include "runtime/Exception.h"
#include "script/SLDictionary.h"

namespace {
// Cleared by the destructor only while it still points at that manager.
TDeviceManager* g_program = nullptr;
}  // namespace

TDeviceManager* ProgramDeviceManager() { return g_program; }
void SetProgramDeviceManager(TDeviceManager* manager) { g_program = manager; }

TDeviceManager::TDeviceManager(TProgramRegistry& registry, TMxScheduler& scheduler)
    : registry_(registry), scheduler_(scheduler), config_(registry.GetDirKey("Devices")) {
  model_ = std::make_unique<TModelManager>(scheduler_);
  model_->Root().SetCaption(kRootCaption);
  model_->Root().SetImageIndex(kRootImage);
  deferred_ = std::make_unique<TTaskQueue>(scheduler_);
}

TDeviceManager::~TDeviceManager() {
  if (g_program == this) g_program = nullptr;
  // Removals still queued hold their devices: they go with the queue.
  deferred_.reset();
  while (!devices_.empty()) devices_.erase(std::prev(devices_.end()));
  // Devices were erased from the last name back to the first; the model, under whose root their
  // nodes hang, is freed only after them.
  model_.reset();
}

// --- Service classes --------------------------------------------------------

void TDeviceManager::RegisterDeviceService(const std::string& name, ServiceClass serviceClass) {
  if (serviceClasses_.count(name) != 0)
    throw Exception(std::string(ClassName()) + ".RegisterDeviceService: service with name '" + name +
                    "' already registered");
  serviceClasses_.emplace(name, std::move(serviceClass));
  serviceClassNames_.push_back(name);
}

const TDeviceManager::ServiceClass& TDeviceManager::GetServiceClass(std::string_view name) const {
  const auto it = serviceClasses_.find(name);
  // "ist" as the message has always read.
  if (it == serviceClasses_.end())
    throw Exception(std::string(ClassName()) + ".GetServiceClass: a service with name '" + std::string(name) +
                    "' ist not registered");
  return it->second;
}

bool TDeviceManager::HasServiceClass(std::string_view name) const { return serviceClasses_.count(name) != 0; }

// --- Devices ----------------------------------------------------------------

TDevice& TDeviceManager::CreateDevice(const std::string& name, const std::string& profileName) {
  // Checks run in order: name in use, no "Profiles" entry, profile missing, profile not a
  // dictionary; each raises before anything is built.
  if (HasDevice(name))
    throw Exception(std::string(ClassName()) + ".CreateDevice: device with name '" + name + "' already exists");
  if (!config_->NameExists("Profiles"))
    throw Exception(std::string(ClassName()) + ".CreateDevice: no device profiles defined in registry");
  auto* profiles = dynamic_cast<TSLDictionary*>(config_->GetObjWithName("Profiles"));
  if (profiles == nullptr || !profiles->NameExists(profileName))
    throw Exception(std::string(ClassName()) + ".CreateDevice: profile with name '" + profileName + "' doesn't exist");
  auto* profile = dynamic_cast<TSLDictionary*>(profiles->GetObjWithName(profileName));
  if (profile == nullptr)
    throw Exception(std::string(ClassName()) + ".CreateDevice: profile with name '" + profileName +
                    "' is not a dictionary");
  TModelUpdate update(*model_);
  auto device = std::make_unique<TDevice>(*this, name, profile);
  TDevice& created = *device;
  devices_.emplace(name, std::move(device));
  model_->Root().AddChild(created.ModelItem());
  return created;
}

// Compares addresses only and never dereferences device, so a pointer to a device already removed
// can be looked up without touching it.
TDevice* TDeviceManager::Find(const IDevice& device) const {
  for (const auto& [name, listed] : devices_)
    if (listed.get() == &device) return listed.get();
  return nullptr;
}

void TDeviceManager::RemoveDevice(IDevice& device) {
  TDevice* listed = Find(device);
  if (listed == nullptr) return;
  // A Started or Error device has services to shut down first; a device in any other state is
  // discarded straight away.
  const uint8_t state = listed->State();
  if (state == dsStarted || state == dsError)
    LogOut(*listed);
  else
    Discard(*listed);
}

void TDeviceManager::LogOut(TDevice& device, std::function<void()> onRemoved) {
  if (Find(device) == nullptr) GetDevice(device.Name());  // raises the not-found error
  auto finish = [this, onRemoved = std::move(onRemoved)](IDevice& done) {
    // Called inside the device's step: the freeing waits for a step of its own.
    TDevice* stopped = Find(done);
    deferred_->Enqueue(0, [this, stopped, onRemoved](int) {
      // The device may have been removed between queuing and running; comparing Find's result with
      // stopped frees only a device still listed, and onRemoved runs in both cases.
      if (stopped != nullptr && Find(*stopped) == stopped) {
        stopped->FreeServices();
        Discard(*stopped);
      }
      if (onRemoved) onRemoved();
    });
  };
  switch (device.State()) {
    case dsStarted: device.ShutDownServices(std::move(finish)); break;
    case dsError: device.ShutDownFailedServices(std::move(finish)); break;
    // A Stopped device has nothing to shut down, so finish is called at once; its freeing is still
    // deferred.
    case dsStopped: finish(device); break;
    default: throw Exception(std::string(ClassName()) + ".LogOut: device not ready");
  }
}

void TDeviceManager::Discard(TDevice& device) {
  const auto it = devices_.find(device.Name());
  if (it == devices_.end() || it->second.get() != &device) return;
  // The shared pointer takes ownership from the map entry, so erasing the entry frees nothing yet.
  std::shared_ptr<TDevice> owned(std::move(it->second));
  devices_.erase(it);
  // The empty task's copy of owned keeps the device until the queue drops the task; otherwise the
  // device is freed at return.
  if (owned->InStep()) deferred_->Enqueue(0, [owned](int) {});  // freed once its step has returned
}

TDevice& TDeviceManager::GetDevice(std::string_view name) const {
  const auto it = devices_.find(name);
  if (it == devices_.end())
    throw Exception(std::string(ClassName()) + ".GetDevice: device with name '" + std::string(name) + "' not found");
  return *it->second;
}

bool TDeviceManager::HasDevice(std::string_view name) const { return devices_.find(name) != devices_.end(); }

TDevice& TDeviceManager::GetDeviceAtIndex(int index) const {
  // Valid indices run from 0 to DeviceCount() - 1 in name order: with devices "A", "B" and "C",
  // index 1 gives "B".
  if (index < 0 || index >= DeviceCount())
    throw Exception(std::string(ClassName()) + ".GetDeviceAtIndex: index out of bounds");
  return *std::next(devices_.begin(), index)->second;
}

std::vector<std::string> TDeviceManager::DeviceNames() const {
  std::vector<std::string> names;
  names.reserve(devices_.size());
  for (const auto& [name, device] : devices_) names.push_back(name);
  return names;
}

TDeviceService& TDeviceManager::GetDeviceService(std::string_view deviceName, std::string_view serviceName) const {
  return GetDevice(deviceName).GetService(serviceName);
}

bool TDeviceManager::HasDeviceService(std::string_view deviceName, std::string_view serviceName) const {
  // Unlike GetDeviceService, an unknown device gives false rather than raising.
  const auto it = devices_.find(deviceName);
  return it != devices_.end() && it->second->HasService(serviceName);
}
