#pragma once
// The variables' part of a saved drive configuration ("Variables"): one
// item per section of the engineer's own, holding its variables' records.
// Generated sections are left out: the parameters make them again.
#include "devices/modules/DataInterface.h"

class TServiceClient;
class TVariableService;

class TVariableDataInterface : public TTypedDataInterface {
 public:
  static constexpr const char* kTypeName = "Variables";
  static constexpr int32_t kItemVersion = 1;

  explicit TVariableDataInterface(TVariableService& service);
  const char* ClassName() const override { return "TVariableDataInterface"; }

  int ItemCount() override;
  void Execute(TExecuteControl& control) override;
  void FillItem(int index, TDataItem& item) override;

 private:
  void GetItemData(TDataItem& item);
  // Waits for a turn at the service's provider; the call after the turn
  // came restores the section.
  void SetItemData(TExecuteControl& control, TDataItem& item);
  void Restore(TDataItem& item);

  TVariableService& service_;
  TServiceClient* client_ = nullptr;
  TExecuteControl* waiting_ = nullptr;
};
