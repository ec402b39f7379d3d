#pragma once
// The parameters' part of a saved drive configuration ("Parameters"): one
// item per class directory, holding that directory's parameter set.
#include <memory>

#include "devices/modules/DataInterface.h"
#include "params/ParameterTreeData.h"

class TParameterService;

class TParameterDataInterface : public TTypedDataInterface {
 public:
  static constexpr const char* kTypeName = "Parameters";
  static constexpr int32_t kItemVersion = 2;

  explicit TParameterDataInterface(TParameterService& service);
  const char* ClassName() const override { return "TParameterDataInterface"; }

  int ItemCount() override;
  void Execute(TExecuteControl& control) override;
  void FillItem(int index, TDataItem& item) override;

 private:
  // Starts the transfer of one item and waits for it; the next call, after
  // the transfer continued the control, ends the operation.
  void Transfer(TExecuteControl& control, TDataItem& item, bool get);

  TParameterService& service_;
  TParameterTreeData data_;
  bool transferring_ = false;
};
