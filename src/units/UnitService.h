#pragma once
// A device's units ("UnitService"): the device units its modules define,
// gathered by the parameter service from the module data, and a hidden
// "Units" node under the device in the module tree.
#include <cstdint>
#include <map>
#include <memory>

#include "devices/DeviceService.h"
#include "devices/ServiceProvider.h"
#include "units/DeviceUnit.h"

class TModelItem;

class TUnitService : public TDeviceService {
 public:
  TUnitService(TDevice& device, TSLDictionary* config);
  ~TUnitService() override;
  const char* ClassName() const override { return "TUnitService"; }

  void Startup(bool& wait) override;
  void ShutDown(bool& wait) override;
  void Kill() override;

  // Every entry of the module data's "Units" whose UUID is not known yet
  // (UUIDs keep all 64 bits); nothing when there is no "Units".
  void AddDeviceUnits(const TSLDictionary& moduleData);
  const TDeviceUnit* FindDeviceUnit(int64_t uuid) const;
  int DeviceUnitCount() const { return static_cast<int>(deviceUnits_.size()); }
  const std::map<int64_t, TDeviceUnit>& DeviceUnits() const { return deviceUnits_; }

  TServiceProvider& Provider() { return provider_; }
  TModelItem* Item() const { return item_; }

 private:
  std::map<int64_t, TDeviceUnit> deviceUnits_;
  TModelItem* item_ = nullptr;
  TServiceProvider provider_;
};
