#pragma once
// A device's curves in its saved configuration: one item per curve, all
// named "Curve" in the group "Curves", each carrying the curve's data record.
#include <cstdint>

#include "devices/modules/DataInterface.h"

class TCurveService;

class TCurveDataInterface : public TTypedDataInterface {
 public:
  explicit TCurveDataInterface(TCurveService& service);
  const char* ClassName() const override { return "TCurveDataInterface"; }

  int ItemCount() override;
  void Execute(TExecuteControl& control) override;
  void FillItem(int index, TDataItem& item) override;

 private:
  TCurveService& service_;
  // The curve the next item to save gets.
  int next_ = 0;
};
