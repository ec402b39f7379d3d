/*
 * Maps the oscilloscope service's recording settings onto the items of a saved configuration.
 * ItemCount and FillItem give one item per setting, named after it, and Execute answers the
 * transfer. Saving writes each setting's user and display settings under "Data". Loading first
 * removes every setting, then adds one per item from its "Data". Begin and end of transfer bracket
 * all of it in one update of the service's provider.
 */
#include "scope/OsciDataInterface.h"

#include "devices/ExecuteControl.h"
#include "devices/modules/DictEntries.h"
#include "scope/OsciClient.h"
#include "scope/OsciService.h"
#include "script/SLDictionary.h"

TOsciDataInterface::TOsciDataInterface(TOsciService& service)
    : TTypedDataInterface(kTypeName, kItemVersion, kTypeName), service_(service) {}

int TOsciDataInterface::ItemCount() { return service_.SettingCount(); }

void TOsciDataInterface::FillItem(int index, TDataItem& item) {
  Describe(item, service_.Setting(index).Name);
}

void TOsciDataInterface::Execute(TExecuteControl& control) {
  control.KeepExecuting = false;
  auto* item = static_cast<TDataItem*>(control.Item);
  switch (control.Operation) {
    case doGetItemData: {
      const int index = service_.IndexOfSetting(item->GetName());
      // An item whose name matches no setting is left without data.
      if (index < 0) return;
      const TOsciClient& client = service_.Setting(index);
      auto* data = new TSLDictionary(false);
      item->Dict()->SetObjWithName("Data", data);
      // The user settings, not the effective ones, are saved; recorded channels are never part of
      // the configuration.
      data->SetObjWithName("GeneralSettings", client.User.Save().get());
      data->SetObjWithName("DisplaySettings", client.Display.Save().get());
      return;
    }
    case doSetItemData: {
      auto* data = devconfig::Entry<TSLDictionary>(item->Dict(), "Data");
      service_.AddSetting(item->GetName(), data);
      return;
    }
    case doBeginTransfer:
      service_.Provider().BeginUpdate();
      return;
    case doPrepareLoad:
      while (service_.SettingCount() > 0) service_.RemoveSetting(service_.SettingCount() - 1);
      return;
    case doEndTransfer:
      service_.Provider().EndOfUpdate();
      return;
    default:
      return;
  }
}
