#pragma once
// "ArchiveManager": ".sla" archives by handle, their entries by name or by
// index (name order), entries added from script objects or linked to files
// beside the archive, and saving. The archives are the ones the "archive://"
// storage shares, so a script and the storage see the same entries.
#include <memory>
#include <string>
#include <vector>

#include "script/host/HostClassBase.h"
#include "script/host/HostHandleList.h"

class TArchiveManager;
class TSLArchive;
class TStorageManager;

class TArchiveManagerInstance {
 public:
  static constexpr const char* kScriptName = "TArchiveManagerScriptClass";
  using TMethodEntry = THostClassOf<TArchiveManagerInstance>::TMethodEntry;
  static const std::vector<TMethodEntry>& Methods();

  TArchiveManagerInstance(const THostEnvironment& environment, TContextInterface&);

  void GetArchive(TContextInterface& c);
  void GetIndexOfName(TContextInterface& c);
  void GetNameAtIndex(TContextInterface& c);
  void GetFormatAtIndex(TContextInterface& c);
  void GetDataAtIndex(TContextInterface& c);
  void GetCount(TContextInterface& c);
  void AddEntry(TContextInterface& c);
  void RemoveEntryWithName(TContextInterface& c);
  void RemoveEntryAtIndex(TContextInterface& c);
  void Clear(TContextInterface& c);
  void Write(TContextInterface& c);
  void AddLink(TContextInterface& c);

 private:
  TArchiveManager& Archives() const;
  TSLArchive& Pop(TContextInterface& c, const char* method);
  // Pops an entry index, then the archive: the entry's name.
  std::string PopEntryName(TContextInterface& c, const char* method, TSLArchive*& archive);

  TStorageManager* storage_;
  THostHandleList<std::shared_ptr<TSLArchive>> archives_;
};

using TArchiveManagerScriptClass = THostClassOf<TArchiveManagerInstance>;
