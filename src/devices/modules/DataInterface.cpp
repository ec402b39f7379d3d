/*
 * Holds a data item's dictionary, and reads and writes the entries of its "Info" dictionary. A
 * missing or wrongly typed "Info" is replaced on first use, so the setters only fail on an item
 * with no dictionary at all. The typed interface uses these setters to stamp its single type name,
 * version and group onto an item.
 */
#include "devices/modules/DataInterface.h"

#include <stdexcept>

#include "devices/modules/DictEntries.h"
#include "runtime/Exception.h"

TDataItem::TDataItem(TSLDictionary* dict) : dict_(dict) {}

void TDataItem::SetDict(TSLDictionary* dict) { dict_.reset(dict); }

void TDataItem::NewDict() {
  // The dictionary is brand new, so "Info" can be set directly without first removing an old
  // entry.
  auto* dict = new TSLDictionary(false);
  dict->SetObjWithName("Info", new TSLDictionary(false));
  dict_.reset(dict);
}

TSLDictionary& TDataItem::GetInfoDict() {
  if (!dict_) throw Exception("TDataItem.GetInfoDict: no data dictionary");
  auto* info = devconfig::Entry<TSLDictionary>(dict_.get(), "Info");
  if (info == nullptr) {
    info = new TSLDictionary(false);
    // Put removes an "Info" of another class before adding the new dictionary.
    devconfig::Put(*dict_, "Info", info);
  }
  return *info;
}

std::string TDataItem::InfoText(const char* key) {
  return devconfig::Text(&GetInfoDict(), key);
}

void TDataItem::SetInfoText(const char* key, const std::string& text) {
  devconfig::Put(GetInfoDict(), key, new TSLString(false, text));
}

std::string TDataItem::GetType() { return InfoText("Type"); }
std::string TDataItem::GetName() { return InfoText("Name"); }
void TDataItem::SetType(const std::string& type) { SetInfoText("Type", type); }
void TDataItem::SetName(const std::string& name) { SetInfoText("Name", name); }
void TDataItem::SetPath(const std::string& path) { SetInfoText("Path", path); }

void TDataItem::SetVersion(int32_t version) {
  // The version is narrowed to 16 bits before it is stored, so 70000 would be written as 4464.
  devconfig::Put(GetInfoDict(), "Version", new TSLLongint(false, static_cast<uint16_t>(version)));
}

TTypedDataInterface::TTypedDataInterface(std::string typeName, int32_t version, std::string group)
    : typeName_(std::move(typeName)), version_(version), group_(std::move(group)) {
  // The interface's Name shown in the selection dialog is the type name itself.
  Name = typeName_;
}

std::string TTypedDataInterface::TypeName(int index) {
  // TypeCount is always 1, so 0 is the only valid index.
  if (index != 0) throw std::out_of_range("index out of bounds");
  return typeName_;
}

void TTypedDataInterface::Describe(TDataItem& item, const std::string& name) const {
  item.SetType(typeName_);
  item.SetVersion(version_);
  item.SetName(name);
  item.SetPath(group_);
}
