#pragma once
// A text of MaxSize bytes in the drive's memory, zero-padded.
#include "variables/VarItem.h"

class TStringVarItem final : public TVarItem {
 public:
  static constexpr int64_t kDefaultMaxSize = 8;
  // What one block transfer carries.
  static constexpr int64_t kLargestMaxSize = 255;

  using TVarItem::TVarItem;
  const char* ClassName() const override { return "TStringVarItem"; }
  // The bytes up to the first zero byte.
  std::string DataToDispStr(const std::string& data) const override;
  // Cut or padded with zero bytes to MaxSize.
  std::string DispStrToData(const std::string& text) const override;

  int64_t MaxSize() const { return static_cast<int64_t>(DataSize()); }
  // Raises "MaxSize must lie between 1 and 255" and resizes the data.
  void SetMaxSize(int64_t size);

 protected:
  void AddProperties(TPropertyList& list) override;
  void SaveKeys(TSLDictionary& record) const override;
  void LoadKeys(const TSLNamedCollection& record) override;
};
