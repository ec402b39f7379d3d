/*
 * Saves and loads a device's curves as configuration items through the Execute operations of a
 * transfer. A save starts with doBeginTransfer, which resets the cursor next_. Each doGetItemData
 * then takes the next curve in order. A load first empties the service with doPrepareLoad, then
 * rebuilds one curve per doSetItemData. BeginUpdate and EndOfUpdate on the service's provider
 * enclose the transfer.
 */
#include "curves/CurveDataInterface.h"

#include "curves/Curve.h"
#include "curves/CurveManager.h"
#include "curves/CurveService.h"
#include "devices/ExecuteControl.h"
#include "devices/modules/DictEntries.h"
#include "runtime/Exception.h"
#include "script/SLDictionary.h"

// Items are typed as curves are, but the interface is called by its group.
TCurveDataInterface::TCurveDataInterface(TCurveService& service)
    : TTypedDataInterface(TCurve::kTypeName, service.Manager().ActualVersion(), "Curves"), service_(service) {
  Name = "Curves";
}

int TCurveDataInterface::ItemCount() { return service_.CurveCount(); }

// Every item gets the same name whatever its index.
void TCurveDataInterface::FillItem(int, TDataItem& item) { Describe(item, "Curve"); }

void TCurveDataInterface::Execute(TExecuteControl& control) {
  // Each operation is done in one call.
  control.KeepExecuting = false;
  auto* item = static_cast<TDataItem*>(control.Item);
  switch (control.Operation) {
    case doBeginTransfer:
      service_.Provider().BeginUpdate();
      next_ = 0;
      return;
    case doGetItemData: {
      // Past the last curve nothing is filled.
      const TCurve* curve = service_.Curve(next_++);
      if (curve == nullptr) return;
      TSLRef<TSLDictionary> data(new TSLDictionary(false));
      curve->SaveData(*data);
      item->Dict()->SetObjWithName("Data", data.get());
      return;
    }
    case doPrepareLoad:
      service_.RemoveAllCurves();
      return;
    case doSetItemData: {
      TSLDictionary* data = devconfig::Entry<TSLDictionary>(item->Dict(), "Data");
      if (data == nullptr) throw Exception(std::string(ClassName()) + ".Execute: the curve item has no \"Data\"");
      // A record CreateOpen refuses raises here, and curves appended before it remain.
      service_.AppendCurve(TCurve::CreateOpen(service_.Manager(), item->GetInfoDict(), *data));
      return;
    }
    case doEndTransfer:
      service_.Provider().EndOfUpdate();
      return;
    default:
      return;
  }
}
