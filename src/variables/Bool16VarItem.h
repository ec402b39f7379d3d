#pragma once
// One bit of a 16-bit drive word: shown "TRUE" or "FALSE", written with a
// set-bit request that touches only that bit.
#include "variables/VarItem.h"

class TBool16VarItem final : public TVarItem {
 public:
  using TVarItem::TVarItem;
  const char* ClassName() const override { return "TBool16VarItem"; }
  std::string DataToDispStr(const std::string& data) const override;
  // "TRUE"/"FALSE", "1"/"0", "ON"/"OFF" in any case; anything else raises
  // "invalid boolean '<text>'".
  std::string DispStrToData(const std::string& text) const override;
  void AddRequests(TTalkActor& actor, const TBasicTalkPatterns& patterns) override;

 protected:
  bool HasBit() const override { return true; }
};
