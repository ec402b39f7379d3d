#pragma once
// One drive the user has logged in to (or an offline or archive copy): its
// services, made from its device profile, its properties and its item in the
// module tree. Owned by the device manager; the device owns its services.
//
// The device's task starts the services in profile order and stops them in
// reverse, one service call per scheduler turn, passing over the list again
// while a pass found work, at most (number of services + 2) times. A service
// that needs several steps, or waits for a later one, is simply called again
// in the next pass; one that sets Wait parks the device until its next state
// change.
//
// OnDone is called from inside the device's own step: a receiver must not free
// the device there (TDeviceManager::LogOut and RemoveDevice defer for it).
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/ports/DevicePorts.h"
#include "devices/DeviceService.h"
#include "runtime/MxTaskControl.h"
#include "script/SLRef.h"

class TDeviceManager;
class TModelItem;
class TSLDictionary;

enum TDeviceType : uint8_t { dtNone = 0, dtOnline = 1, dtOffline = 2, dtArchive = 3 };
constexpr uint8_t kDeviceDestroyed = 5;  // set by the destructor: the task no longer waits

// "Online", "Offline", "Archive"; "Unknown" otherwise.
const char* DeviceTypeText(uint8_t type);

class TDevice : public IDevice {
 public:
  using DoneCallback = std::function<void(IDevice&)>;
  static constexpr int32_t kImageIndex = 87;

  // Through TDeviceManager::CreateDevice. profile is owned by the registry.
  TDevice(TDeviceManager& manager, std::string name, TSLDictionary* profile);
  // Frees the services still held (last first), then the task and the tree
  // item. Never from inside the device's own step.
  ~TDevice() override;
  TDevice(const TDevice&) = delete;
  TDevice& operator=(const TDevice&) = delete;

  const char* ClassName() const { return "TDevice"; }

  // --- Services.
  // One service per entry of the profile's "Services"; an entry that fails is
  // logged as a debug error and the next one is made.
  void CreateServices() override;
  TDeviceService& CreateService(const std::string& name, TSLDictionary* config);
  TDeviceService& GetService(std::string_view name) const;
  bool HasService(std::string_view name) const;
  // The service of that name as T; nullptr when there is none or it is of
  // another kind.
  template <class T>
  T* FindService(std::string_view name) const {
    return HasService(name) ? dynamic_cast<T*>(&GetService(name)) : nullptr;
  }
  int ServiceCount() const { return static_cast<int>(services_.size()); }
  TDeviceService& ServiceAt(int index) const;  // creation order
  // Frees every service, last first. Only while no pass runs (Stopped,
  // Started or Error).
  void FreeServices();

  // --- Start-up and shut-down.
  void StartupServices(DoneCallback onDone) override;
  void ShutDownServices(DoneCallback onDone);
  // The shut-down passes for a device whose start-up failed: every service
  // that is not Stopped (Started, Error, or still Starting) is shut down, so
  // that nothing it holds stays open when the device goes.
  void ShutDownFailedServices(DoneCallback onDone);

  // --- Properties.
  void SetProperty(const std::string& name, const std::string& value) override;
  // The entry of Properties; else "DeviceName", "DeviceStatus", "DeviceType";
  // else "".
  std::string GetProperty(const std::string& name) const override;
  void SetTreeCaption(const std::string& caption) override;

  uint8_t State() const override { return state_.load(std::memory_order_acquire); }
  const std::string& Name() const { return name_; }
  TSLDictionary* Profile() const { return profile_; }
  uint8_t DeviceType() const { return deviceType_; }
  TDeviceManager& Manager() const { return manager_; }
  TModelItem& ModelItem() const { return *item_; }
  TSLDictionary* Properties() const { return properties_.get(); }
  int32_t Cursor() const { return cursor_; }
  TDeviceService* Current() const { return current_.load(std::memory_order_acquire); }
  int32_t PassCount() const { return passCount_; }
  TMxTask& Task() const { return *task_; }
  // True while the device's own step runs: freeing it now must wait.
  bool InStep() const { return inStep_; }

 private:
  void Work(TMxTask& task);
  void StartingStep();
  void StoppingStep();
  void FinishStartup();
  void CallDone();
  void ServiceStateChanged(TDeviceService& service);
  static bool IsRequired(const TDeviceService& service);
  // Calls Startup or ShutDown; an exception is logged and puts the service in
  // Error. Returns Wait.
  bool CallService(TDeviceService& service, bool startup);
  void BeginStopping(DoneCallback onDone);

  TDeviceManager& manager_;
  std::string name_;
  TSLDictionary* profile_;
  uint8_t deviceType_ = dtNone;
  std::vector<std::unique_ptr<TDeviceService>> services_;
  int32_t cursor_ = 0;
  // Read by the state-change handler, which services may call from any thread.
  std::atomic<TDeviceService*> current_{nullptr};
  std::atomic<uint8_t> state_{dsStopped};
  bool tearingDown_ = false;  // shutting down after a failed start-up
  bool inStep_ = false;
  DoneCallback onDone_;
  int32_t passCount_ = 0;
  bool worked_ = false;
  TSLRef<TSLDictionary> properties_;
  TModelItem* item_ = nullptr;
  TMxSignal signal_;
  TMxTaskPtr task_;
};
