#include "scope/OsciDataInterface.h"

#include <stdexcept>

#include "devices/ExecuteControl.h"
#include "scope/OsciClient.h"
#include "scope/OsciService.h"
#include "script/SLDictionary.h"

TOsciDataInterface::TOsciDataInterface(TOsciService& service) : service_(service) { Name = kTypeName; }

std::string TOsciDataInterface::TypeName(int index) {
  if (index != 0) throw std::out_of_range("index out of bounds");
  return kTypeName;
}

int TOsciDataInterface::ItemCount() { return service_.SettingCount(); }

void TOsciDataInterface::FillItem(int index, TDataItem& item) {
  item.SetType(kTypeName);
  item.SetVersion(kItemVersion);
  item.SetName(service_.Setting(index).Name);
  item.SetPath(kTypeName);
}

void TOsciDataInterface::Execute(TExecuteControl& control) {
  control.KeepExecuting = false;
  auto* item = static_cast<TDataItem*>(control.Item);
  switch (control.Operation) {
    case doGetItemData: {
      const int index = service_.IndexOfSetting(item->GetName());
      if (index < 0) return;
      const TOsciClient& client = service_.Setting(index);
      auto* data = new TSLDictionary(false);
      item->Dict()->SetObjWithName("Data", data);
      data->SetObjWithName("GeneralSettings", client.User.Save().get());
      data->SetObjWithName("DisplaySettings", client.Display.Save().get());
      return;
    }
    case doSetItemData: {
      auto* data = item->Dict()->NameExists("Data") ? dynamic_cast<TSLDictionary*>(item->Dict()->GetObjWithName("Data"))
                                                    : nullptr;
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
