/*
 * Builds a device's object sector and the data interface through which the module service saves
 * and loads its objects. Execute handles one command per call. It reads or writes an item's "Data"
 * dictionary by object name and empties the container before a load. It also brackets a transfer
 * with BeginUpdate and EndOfUpdate on the sector's provider.
 */
#include "curves/ObjectSector.h"

#include <stdexcept>

#include "curves/DataObject.h"
#include "devices/ExecuteControl.h"
#include "devices/modules/DictEntries.h"
#include "runtime/Exception.h"
#include "script/SLDictionary.h"

TObjectDataInterface::TObjectDataInterface(TObjectSector& sector) : sector_(sector) { Name = "Objects"; }

std::string TObjectDataInterface::TypeName(int index) {
  if (index < 0 || index >= TypeCount()) throw std::out_of_range("index out of bounds");
  return kTypeNames[index];
}

int TObjectDataInterface::ItemCount() { return sector_.Container().Objects().Count(); }

void TObjectDataInterface::FillItem(int index, TDataItem& item) {
  const TEloDataObject& object = sector_.Container().Objects().At(index);
  item.SetType(object.GetTypeName());
  item.SetVersion(object.Version());
  item.SetName(object.Name());
  item.SetPath("Objects");
}

void TObjectDataInterface::Execute(TExecuteControl& control) {
  control.KeepExecuting = false;
  auto* item = static_cast<TDataItem*>(control.Item);
  TObjContainer& container = sector_.Container();
  switch (control.Operation) {
    case doGetItemData: {
      // A name matching no object leaves the item without "Data" instead of throwing.
      const int index = container.Objects().IndexOfName(item->GetName());
      if (index < 0) return;
      TSLRef<TSLDictionary> data(new TSLDictionary(false));
      container.Objects().At(index).SaveData(*data);
      item->Dict()->SetObjWithName("Data", data.get());
      return;
    }
    case doSetItemData: {
      // The object's kind comes from the item's info "Type"; an unknown type throws from the type
      // list.
      TSLDictionary* data = devconfig::Entry<TSLDictionary>(item->Dict(), "Data");
      if (data == nullptr) throw Exception(std::string(ClassName()) + ".Execute: the item has no \"Data\"");
      container.AddObject(item->GetInfoDict(), *data);
      return;
    }
    case doBeginTransfer:
      sector_.Provider().BeginUpdate();
      return;
    case doPrepareLoad:
      while (container.Objects().Count() > 0) container.RemoveObject(container.Objects().Count() - 1);
      return;
    case doEndTransfer:
      sector_.Provider().EndOfUpdate();
      return;
    default:
      throw Exception(std::string(ClassName()) + ".Execute: unknown data command");
  }
}

TObjectSector::TObjectSector(TDataService& service, const TEloDataTypeList& types)
    : TSector(service), container_(types), provider_(&service), dataInterface_(*this) {
  dataInterface_.ImageIndex = kImageIndex;
  // Every update broadcast clears the container's and its objects' changed flags.
  provider_.OnUpdate = [this](TServiceProvider&) { container_.ClearChanged(); };
}

// The callback captures this, so it is dropped before the members are destroyed.
TObjectSector::~TObjectSector() { provider_.OnUpdate = nullptr; }
