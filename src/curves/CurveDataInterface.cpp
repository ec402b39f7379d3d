#include "curves/CurveDataInterface.h"

#include <stdexcept>

#include "curves/Curve.h"
#include "curves/CurveManager.h"
#include "curves/CurveService.h"
#include "devices/ExecuteControl.h"
#include "devices/modules/DictEntries.h"
#include "runtime/Exception.h"
#include "script/SLDictionary.h"

TCurveDataInterface::TCurveDataInterface(TCurveService& service) : service_(service) { Name = "Curves"; }

std::string TCurveDataInterface::TypeName(int index) {
  if (index != 0) throw std::out_of_range("index out of bounds");
  return TCurve::kTypeName;
}

int TCurveDataInterface::ItemCount() { return service_.CurveCount(); }

void TCurveDataInterface::FillItem(int, TDataItem& item) {
  item.SetType(TCurve::kTypeName);
  item.SetVersion(service_.Manager().ActualVersion());
  item.SetName("Curve");
  item.SetPath("Curves");
}

void TCurveDataInterface::Execute(TExecuteControl& control) {
  control.KeepExecuting = false;
  auto* item = static_cast<TDataItem*>(control.Item);
  switch (control.Operation) {
    case doBeginTransfer:
      service_.Provider().BeginUpdate();
      next_ = 0;
      return;
    case doGetItemData: {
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
