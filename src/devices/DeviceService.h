#pragma once
// The base of every device service: the talk service, the module service,
// the parameter service and the rest. A device creates its services from its
// profile through the device manager's table of service classes and owns
// them; the device's task starts them in profile order and stops them in
// reverse, calling Startup or ShutDown once per pass until each is done.
//
// Only the service changes its own state, through SetState; it may do so from
// its own task (an asynchronous start-up sets Wait and reports later), which
// wakes the device when the device is waiting for that service.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

class TDevice;
class TModelData;
class TModelItem;
class TSLDictionary;

// States of a service and of a device share these numbers; a device adds 5
// (destroyed).
enum TServiceState : uint8_t { ssStopped = 0, ssStarting = 1, ssStarted = 2, ssStopping = 3, ssError = 4 };

// "Stopped", "Starting", "Started", "Stopping", "Error"; "Unknown" otherwise.
const char* ServiceStateText(uint8_t state);

class TDeviceService {
 public:
  using StateChange = std::function<void(TDeviceService& service, uint8_t newState)>;

  // config is the service's directory of the program registry (owned by the
  // registry; may be nullptr for services made by hand).
  TDeviceService(TDevice& device, TSLDictionary* config);
  virtual ~TDeviceService();
  TDeviceService(const TDeviceService&) = delete;
  TDeviceService& operator=(const TDeviceService&) = delete;

  virtual const char* ClassName() const { return "TDeviceService"; }

  // Called by the device once, after construction and naming.
  virtual void Setup() {}
  // Called by the device's task while the service is Stopped or Starting.
  // Set wait to make the device sleep until this service's next state change.
  virtual void Startup(bool& wait) = 0;
  // Called by the device's task while the service is Started, Stopping or in
  // Error.
  virtual void ShutDown(bool& wait) = 0;
  // An immediate stop; nobody in the program calls it.
  virtual void Kill() = 0;
  // The service's own properties, asked before the common ones; set handled
  // when name is one of them.
  virtual void GetProperty(const std::string& name, std::string& value, bool& handled);

  // Stores the state and tells OnStateChange. Any thread may call it.
  void SetState(uint8_t newState);
  uint8_t State() const { return state_.load(std::memory_order_acquire); }

  // The service's own properties first, then "ServiceStatus", "ServiceName",
  // "DeviceName"; "" for anything else.
  std::string GetProperty(const std::string& name);

  TDevice& Device() const { return device_; }
  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  TSLDictionary* Config() const { return config_; }

  // A node of the service's own under its device's node in the module tree:
  // caption and visibility from the service's configuration ("Caption",
  // "Visible"), defaultCaption when it names none. The service releases it.
  TModelItem& AddServiceItem(const std::string& defaultCaption, const TModelData& data, int32_t imageIndex = -1);

  // Set by the device to its own handler when it creates the service.
  StateChange OnStateChange;

 private:
  TDevice& device_;
  TSLDictionary* config_;
  std::string name_;
  std::atomic<uint8_t> state_{ssStopped};
};
