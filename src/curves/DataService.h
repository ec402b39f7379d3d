#pragma once
// The data service ("DataService"): one device's object sector, a container
// of data objects of any kind (curves, the configurator's tables) offered to
// the drive configuration as "Objects".
#include <cstdint>
#include <memory>

#include "curves/ObjectSector.h"
#include "curves/DataServiceStart.h"
#include "devices/DeviceService.h"

class TEloDataTypeList;
class TModelItem;
class TModuleService;

class TDataService : public TDeviceService {
 public:
  static constexpr const char* kServiceName = "DataService";

  TDataService(TDevice& device, TSLDictionary* config, const TEloDataTypeList& types);
  ~TDataService() override;
  const char* ClassName() const override { return "TDataService"; }

  void Startup(bool& wait) override;
  void ShutDown(bool& wait) override;
  void Kill() override;

  TObjectSector& Sector() { return sector_; }
  TModelItem* Item() const { return item_; }

 private:
  TDataServiceStart start_;
  TObjectSector sector_;
  TModelItem* item_ = nullptr;
};
