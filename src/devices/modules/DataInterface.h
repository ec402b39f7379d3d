#pragma once
// What a service contributes to a saved drive configuration. Each service
// with configurable data (parameters, variables, oscilloscope settings,
// curves) registers a data interface with its device's module service; a
// save or load walks every registered interface and its data items through
// a fixed sequence of operations run by the module service's execute
// control.
//
// A data item is one entry of a ".tvc" file: a dictionary whose "Info"
// names the type, version, name and path of the item; the rest belongs to
// the interface that owns the type.
#include <cstdint>
#include <string>

#include "script/SLRef.h"

class TDeviceService;
class TExecuteControl;
class TSLDictionary;

class TDataItem {
 public:
  TDataItem() = default;
  // Holds dict (retained).
  explicit TDataItem(TSLDictionary* dict);
  TDataItem(const TDataItem&) = delete;
  TDataItem& operator=(const TDataItem&) = delete;

  const char* ClassName() const { return "TDataItem"; }
  TSLDictionary* Dict() const { return dict_.get(); }
  // Retains the new dictionary and releases the old one.
  void SetDict(TSLDictionary* dict);
  // A fresh dictionary holding an empty "Info" dictionary.
  void NewDict();

  // "TDataItem.GetInfoDict: no data dictionary" without a dictionary; an
  // "Info" entry that is missing or not a dictionary is replaced by an empty
  // one, so the setters always have somewhere to write.
  TSLDictionary& GetInfoDict();
  // "" when the entry is missing or not a string.
  std::string GetType();
  std::string GetName();
  void SetType(const std::string& type);
  void SetVersion(int32_t version);
  void SetName(const std::string& name);
  void SetPath(const std::string& path);

 private:
  std::string InfoText(const char* key);
  void SetInfoText(const char* key, const std::string& text);

  TSLRef<TSLDictionary> dict_;
};

// Operation codes a data interface's Execute is given in Control.Operation.
enum TDataOperation : int32_t {
  doGetItemData = 2,    // save: put the next item's data into Control.Item's dictionary
  doSetItemData = 3,    // load: create or change the service's item from Control.Item's dictionary
  doBeginTransfer = 4,  // BeginUpdate on the service's provider; reset the item counter
  doPrepareLoad = 5,    // remove the service's items that a load replaces
  doEndTransfer = 7     // EndOfUpdate on the service's provider
};

class TDataInterface {
 public:
  TDataInterface() = default;
  virtual ~TDataInterface() = default;
  TDataInterface(const TDataInterface&) = delete;
  TDataInterface& operator=(const TDataInterface&) = delete;

  virtual const char* ClassName() const { return "TDataInterface"; }
  virtual int TypeCount() = 0;
  // Raises "index out of bounds" for a wrong index.
  virtual std::string TypeName(int index) = 0;
  virtual int ItemCount() = 0;
  // One step of Control.Operation on Control.Item (a TDataItem, or nullptr
  // for the interface-wide operations 4 and 7). An operation that is not
  // done sets the control's KeepExecuting, and may wait with its Wait.
  virtual void Execute(TExecuteControl& control) = 0;
  // Writes the "Info" entries of item index into a fresh data item.
  virtual void FillItem(int index, TDataItem& item) = 0;

  std::string Name;             // shown in the selection dialog
  TExecuteControl* Control = nullptr;
  int32_t ImageIndex = 0;       // the service's own model item picture
};

// A data interface with items of one type: its name (also the interface's
// name), the version its items are written in and the group they show in.
class TTypedDataInterface : public TDataInterface {
 public:
  TTypedDataInterface(std::string typeName, int32_t version, std::string group);
  int TypeCount() override { return 1; }
  std::string TypeName(int index) override;

 protected:
  // The "Info" entries of an item of this type named name.
  void Describe(TDataItem& item, const std::string& name) const;

 private:
  std::string typeName_;
  int32_t version_;
  std::string group_;
};
