/*
 * Exposes the service's class directories as configuration data items, one per directory, named by
 * its caption. TParameterTreeData moves each item's parameter set between the drive and the item's
 * dictionary. Get and set run asynchronously: Execute starts a transfer and waits, the transfer's
 * completion continues the control, and the next Execute call ends the operation.
 */
#include "params/ParameterDataInterface.h"

#include <exception>

#include "app/log/DebugLog.h"
#include "devices/ExecuteControl.h"
#include "params/ParameterService.h"
#include "script/SLDictionary.h"

TParameterDataInterface::TParameterDataInterface(TParameterService& service)
    : TTypedDataInterface(kTypeName, kItemVersion, "Configuration"), service_(service) {}

int TParameterDataInterface::ItemCount() { return service_.ClassDirCount(); }

void TParameterDataInterface::FillItem(int index, TDataItem& item) {
  Describe(item, service_.ClassDirAt(index).Caption);
}

void TParameterDataInterface::Execute(TExecuteControl& control) {
  control.KeepExecuting = false;
  switch (control.Operation) {
    case doGetItemData:
    case doSetItemData:
      // The second call for an item comes after Continue and finds transferring_ set, so it ends
      // the operation without starting a new transfer.
      if (transferring_) {
        transferring_ = false;  // continued: the transfer is done
        return;
      }
      Transfer(control, *static_cast<TDataItem*>(control.Item), control.Operation == doGetItemData);
      return;
    case doBeginTransfer:
      service_.Provider().BeginUpdate();
      return;
    case doEndTransfer:
      service_.Provider().EndOfUpdate();
      return;
    default:
      return;
  }
}

void TParameterDataInterface::Transfer(TExecuteControl& control, TDataItem& item, bool get) {
  const std::string name = item.GetName();
  control.Log((get ? "Get Parameter Data " : "Set Parameter Data ") + name);
  transferring_ = true;
  control.KeepExecuting = true;
  control.Wait(this);
  TExecuteControl* waiting = &control;
  TDataItem* target = &item;
  try {
    if (get) {
      TParameter* directory = service_.FindClassDir(name);
      if (directory == nullptr) throw Exception("no class directory '" + name + "'");
      data_.GetData(service_, *directory, [this, waiting, target] {
        data_.Save(*target->Dict());
        waiting->Continue(this);
      });
    } else {
      data_.Load(*item.Dict());
      data_.SetData(service_, [this, waiting] { waiting->Continue(this); });
    }
  } catch (const std::exception& e) {
    // A failed start is logged and continues the control at once. transferring_ stays set, so the
    // next call ends this item.
    DebugError(std::string(ClassName()) + ": " + name + ": " + e.what());
    control.Continue(this);
  }
}
