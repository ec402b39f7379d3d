/*
 * Keeps a device's units while its service runs. Startup hangs a hidden "Units" node under the
 * device's node in the module tree. AddDeviceUnits fills a map keyed by UUID from module data.
 * ShutDown empties that map and releases the node, and FindDeviceUnit and DeviceUnits read the map
 * in between.
 */
#include "units/UnitService.h"

#include "app/model/ModelItem.h"
#include "app/model/ModelManager.h"
#include "devices/Device.h"
#include "devices/DeviceManager.h"
#include "script/SLArray.h"
#include "script/SLDictionary.h"
#include "script/ScriptErrors.h"

TUnitService::TUnitService(TDevice& device, TSLDictionary* config)
    : TDeviceService(device, config), provider_(device.Manager().Scheduler(), this) {
  // Jobs of this provider do their work themselves.
  provider_.OnJob = [](TServiceJob&, bool& handled) { handled = false; };
}

TUnitService::~TUnitService() {
  // Releases a node still held when the service was killed or never shut down, since Kill leaves
  // item_ set.
  if (item_ != nullptr) item_->Release();
}

void TUnitService::Startup(bool&) {
  // Only a stopped service starts, so a second Startup keeps the node it already made.
  if (State() != ssStopped) return;
  TModelItem& deviceItem = Device().ModelItem();
  TModelUpdate update(deviceItem.Manager());
  item_ = &deviceItem.Manager().CreateItem();
  item_->SetCaption("Units");
  item_->Hide();
  deviceItem.AddChild(*item_);
  SetState(ssStarted);
}

void TUnitService::ShutDown(bool&) {
  if (State() != ssStarted) return;
  // The next login reads the drive's modules again, which may have changed.
  deviceUnits_.clear();
  if (item_ != nullptr) {
    TModelUpdate update(item_->Manager());
    item_->Release();
    item_ = nullptr;
  }
  SetState(ssStopped);
}

void TUnitService::Kill() { SetState(ssStopped); }

void TUnitService::AddDeviceUnits(const TSLDictionary& moduleData) {
  if (!moduleData.NameExists("Units")) return;
  auto* units = dynamic_cast<TSLArray*>(moduleData.GetObjWithName("Units"));
  if (units == nullptr)
    slerrors::RaiseInvalidCast(ClassName(), "AddDeviceUnits", "TSLArray", SLClassName(moduleData.GetObjWithName("Units")));
  for (int i = 0; i < units->GetCount(); ++i) {
    auto* definition = dynamic_cast<TSLDictionary*>(units->GetObjAtIndex(i));
    if (definition == nullptr)
      slerrors::RaiseInvalidCast(ClassName(), "AddDeviceUnits", "TSLDictionary", SLClassName(units->GetObjAtIndex(i)));
    TDeviceUnit unit(*definition);
    // try_emplace keeps the first unit of a UUID. A later entry with the same UUID is still built,
    // so a bad definition still raises, and is then dropped. Entries read before a failing one
    // stay in the map.
    deviceUnits_.try_emplace(unit.UUID(), std::move(unit));
  }
}

const TDeviceUnit* TUnitService::FindDeviceUnit(int64_t uuid) const {
  const auto found = deviceUnits_.find(uuid);
  return found == deviceUnits_.end() ? nullptr : &found->second;
}
