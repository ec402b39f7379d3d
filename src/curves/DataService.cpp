#include "curves/DataService.h"

#include <exception>

#include "app/log/DebugLog.h"
#include "app/model/ModelItem.h"
#include "app/model/ModelManager.h"
#include "devices/Device.h"
#include "devices/modules/ModuleService.h"

namespace {

constexpr const char* kStartError = "couldn't start data service: ";

}  // namespace

TDataService::TDataService(TDevice& device, TSLDictionary* config, const TEloDataTypeList& types)
    : TDeviceService(device, config), sector_(*this, types) {}

TDataService::~TDataService() {
  if (registered_ && Device().HasService(TModuleService::kServiceName) &&
      &Device().GetService(TModuleService::kServiceName) == modules_)
    modules_->UnregisterDataInterface(sector_.DataInterface());
  if (item_ != nullptr) {
    TModelUpdate update(item_->Manager());
    sector_.Container().SetModelItem(nullptr);
    item_->Release();
  }
}

void TDataService::Startup(bool&) {
  if (!start_.Ready(*this)) return;
  modules_ = start_.Modules();
  try {
    modules_->RegisterDataInterface(sector_.DataInterface());
    registered_ = true;
  } catch (const std::exception& e) {
    DebugError(std::string(kStartError) + e.what());
    SetState(ssError);
    return;
  }
  item_ = &AddServiceItem("Objects", TModelData(&sector_), TObjectSector::kImageIndex);
  {
    TModelUpdate update(item_->Manager());
    sector_.Container().SetModelItem(item_);
  }
  SetState(ssStarted);
}

void TDataService::ShutDown(bool&) {
  if (registered_ && modules_ != nullptr) modules_->UnregisterDataInterface(sector_.DataInterface());
  registered_ = false;
  modules_ = nullptr;
  start_.Reset();
  if (item_ != nullptr) {
    TModelUpdate update(item_->Manager());
    sector_.Container().SetModelItem(nullptr);
    item_->Release();
    item_ = nullptr;
  }
  SetState(ssStopped);
}

void TDataService::Kill() { SetState(ssStopped); }
