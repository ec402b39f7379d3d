/*
 * Implements the service base: state text, the atomic state with its change callback, property
 * lookup that lets the subclass answer first, and the service's node in the module tree.
 */
#include "devices/DeviceService.h"

#include "app/model/ModelItem.h"
#include "app/model/ModelManager.h"
#include "devices/Device.h"
#include "script/SLDictionary.h"
#include "platform/AsciiText.h"

const char* ServiceStateText(uint8_t state) {
  switch (state) {
    case ssStopped: return "Stopped";
    case ssStarting: return "Starting";
    case ssStarted: return "Started";
    case ssStopping: return "Stopping";
    case ssError: return "Error";
    // A device's own extra state 5 also gives "Unknown".
    default: return "Unknown";
  }
}

TDeviceService::TDeviceService(TDevice& device, TSLDictionary* config) : device_(device), config_(config) {}

TDeviceService::~TDeviceService() = default;

void TDeviceService::GetProperty(const std::string&, std::string& value, bool&) { value.clear(); }

void TDeviceService::SetState(uint8_t newState) {
  state_.store(newState, std::memory_order_release);
  // The handler runs on the calling thread after the store, so State() inside it already returns
  // newState.
  if (OnStateChange) OnStateChange(*this, newState);
}

std::string TDeviceService::GetProperty(const std::string& name) {
  std::string value;
  bool handled = false;
  GetProperty(name, value, handled);
  if (handled) return value;
  // Matched with AsciiEquals: for an unhandled "ServiceStatus" on a Started service the result is
  // "Started".
  if (platform::AsciiEquals(name, "ServiceStatus")) return ServiceStateText(State());
  if (platform::AsciiEquals(name, "ServiceName")) return name_;
  if (platform::AsciiEquals(name, "DeviceName")) return device_.Name();
  return {};
}

TModelItem& TDeviceService::AddServiceItem(const std::string& defaultCaption, const TModelData& data,
                                           int32_t imageIndex) {
  TModelItem& deviceItem = Device().ModelItem();
  TModelUpdate update(deviceItem.Manager());
  TModelItem& item = deviceItem.Manager().CreateItem(data);
  item.SetCaption(config_ != nullptr && config_->NameExists("Caption") ? config_->GetStringWithName("Caption")
                                                                       : defaultCaption);
  // Visible unless the configuration holds "Visible" as false; a nullptr config means the default
  // caption and a visible node.
  item.SetVisible(config_ == nullptr || !config_->NameExists("Visible") || config_->GetBooleanWithName("Visible"));
  if (imageIndex >= 0) item.SetImageIndex(imageIndex);
  deviceItem.AddChild(item);
  return item;
}
