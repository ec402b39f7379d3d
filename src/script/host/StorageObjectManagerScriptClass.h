#pragma once
// "StorageObjectManager": storage objects of the storage manager by handle,
// so a script can open an object once, change its data or format (also to
// enciphered text) and read or write it again later.
#include <string>
#include <vector>

#include "script/SLRef.h"
#include "script/StorageObject.h"
#include "script/host/HostClassBase.h"
#include "script/host/HostHandleList.h"

class TStorageManager;

class TStorageObjectManagerInstance {
 public:
  static constexpr const char* kScriptName = "TStorageObjectManagerScriptClass";
  using TMethodEntry = THostClassOf<TStorageObjectManagerInstance>::TMethodEntry;
  static const std::vector<TMethodEntry>& Methods();

  TStorageObjectManagerInstance(const THostEnvironment& environment, TContextInterface&);

  void GetObject(TContextInterface& c);
  void CreateObject(TContextInterface& c);
  void ObjectExists(TContextInterface& c);
  void SetData(TContextInterface& c);
  void GetData(TContextInterface& c);
  void SetFormat(TContextInterface& c);
  void GetFormat(TContextInterface& c);
  void GetName(TContextInterface& c);
  void Read(TContextInterface& c);
  void Write(TContextInterface& c);

 private:
  TStorageManager& Storage(const char* method) const;
  TSLStorageObject& Pop(TContextInterface& c, const char* method);

  TStorageManager* storage_;
  THostHandleList<TSLRef<TSLStorageObject>> objects_;
};

using TStorageObjectManagerScriptClass = THostClassOf<TStorageObjectManagerInstance>;
