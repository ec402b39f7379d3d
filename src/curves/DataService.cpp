/*
 * Runs the device's data service through its life. Startup asks the start helper to wait for the
 * module and drive services and to register the sector's data interface. After that it adds an
 * "Objects" model item and hangs the sector's container under it. ShutDown and the destructor
 * detach the container inside a model update, release the item and unregister.
 */
#include "curves/DataService.h"

#include "app/model/ModelItem.h"
#include "app/model/ModelManager.h"
#include "devices/Device.h"

TDataService::TDataService(TDevice& device, TSLDictionary* config, const TEloDataTypeList& types)
    : TDeviceService(device, config), sector_(*this, types) {}

TDataService::~TDataService() {
  start_.Stop(*this);
  if (item_ != nullptr) {
    TModelUpdate update(item_->Manager());
    // The container is detached before the item is released, so its objects' items are no longer
    // parented to it.
    sector_.Container().SetModelItem(nullptr);
    item_->Release();
  }
}

void TDataService::Startup(bool&) {
  if (!start_.Ready(*this) || !start_.Register(*this, sector_.DataInterface())) return;
  item_ = &AddServiceItem("Objects", TModelData(&sector_), TObjectSector::kImageIndex);
  {
    TModelUpdate update(item_->Manager());
    sector_.Container().SetModelItem(item_);
  }
  SetState(ssStarted);
}

void TDataService::ShutDown(bool&) {
  start_.Stop(*this);
  if (item_ != nullptr) {
    TModelUpdate update(item_->Manager());
    sector_.Container().SetModelItem(nullptr);
    item_->Release();
    item_ = nullptr;
  }
  SetState(ssStopped);
}

void TDataService::Kill() { SetState(ssStopped); }
