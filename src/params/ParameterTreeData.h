#pragma once
// A parameter set: the savable values of one class directory as texts in
// the SI unit system, so that a set saved under one unit system loads the
// same raw values under another. Getting and setting take turns at the
// parameter service like any other client; setting writes the parameters
// that drive visibility first, in a turn of their own, so the others are
// written into the tree as it will then be.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "devices/ServiceProvider.h"

class TParameter;
class TParameterService;
class TSLDictionary;
class TStorageManager;

class TParameterTreeData {
 public:
  enum TState : uint8_t { tsIdle = 0, tsGetting = 1, tsSetting = 2 };
  struct TItem {
    std::string Name;
    std::string Caption;
    std::string Data;
  };
  using Done = std::function<void()>;

  TParameterTreeData();
  ~TParameterTreeData();
  TParameterTreeData(const TParameterTreeData&) = delete;
  TParameterTreeData& operator=(const TParameterTreeData&) = delete;
  const char* ClassName() const { return "TParameterTreeData"; }

  // Collects the visible parameters below subtree with the "SavePar"
  // application flag (all of one module), reads those not valid, then takes
  // their texts. Raises "<class>.GetData: wrong state" while busy.
  void GetData(TParameterService& service, TParameter& subtree, Done onDone);
  // Writes the items back; an item that cannot be set is logged and left.
  void SetData(TParameterService& service, Done onDone);
  // "ParameterTreeData": "TreeName" and "DataArray" of "Name", "Data",
  // "Caption" entries.
  void Save(TSLDictionary& dictionary) const;
  void Load(const TSLDictionary& dictionary);
  void SaveToFile(TStorageManager& storage, std::string_view url) const;
  void LoadFromFile(TStorageManager& storage, std::string_view url);
  // Raises "<class>.Clear: is not allowed in this state" while busy.
  void Clear();

  uint8_t State() const { return state_; }
  std::vector<TItem> Items;
  std::string TreeName;

 private:
  void Serve();
  void Modify(bool drivers);
  void Finish();
  void Busy(const char* operation) const;

  TServiceClient client_;
  TParameterService* service_ = nullptr;
  uint8_t state_ = tsIdle;
  int step_ = 0;
  uint32_t saveMask_ = 0;
  Done onDone_;
};
