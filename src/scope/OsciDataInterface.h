#pragma once
// The oscilloscope's part of a saved drive configuration ("Oscilloscope"):
// one item per recording setting with its settings, not its data.
#include "devices/modules/DataInterface.h"

class TOsciService;

class TOsciDataInterface : public TTypedDataInterface {
 public:
  static constexpr const char* kTypeName = "Oscilloscope";
  static constexpr int32_t kItemVersion = 1;

  explicit TOsciDataInterface(TOsciService& service);
  const char* ClassName() const override { return "TOsciDataInterface"; }

  int ItemCount() override;
  void Execute(TExecuteControl& control) override;
  void FillItem(int index, TDataItem& item) override;

 private:
  TOsciService& service_;
};
