#pragma once
// The numeric variables: six integer kinds and the drive's Float32, each
// shown in one of four display modes. SCALED is raw × Scale + Offset with
// two decimals and the unit; HEX, DEC and BIN show the raw value in the
// kind's width. Input never wraps: a value outside the kind raises
// "<class>.DefaultDispStrToInt: value too big" ("value too small").
#include "params/IntegerText.h"
#include "variables/VarItem.h"

class TIntVarItem : public TVarItem {
 public:
  static constexpr const char* kModes = "SCALED,DEC,HEX,BIN";

  TIntVarItem(const TVarClass& varClass, IVariableOwner& owner, bool userDefined, TDirItem* dir, TIntKind kind);
  std::string DataToDispStr(const std::string& data) const override;
  std::string DispStrToData(const std::string& text) const override;

  const std::string& DisplayMode() const { return displayMode_; }
  // One of the four modes in any case; raises "invalid display mode
  // '<text>'" for anything else.
  void SetDisplayMode(const std::string& mode);
  const TIntKind& Kind() const { return kind_; }

 protected:
  void AddProperties(TPropertyList& list) override;
  void SaveKeys(TSLDictionary& record) const override;
  void LoadKeys(const TSLNamedCollection& record) override;
  // The raw value of data in the kind (sign-extended for signed kinds).
  int64_t Raw(const std::string& data) const;
  std::string Bytes(int64_t raw) const;
  // The raw value of a text in a non-scaled mode, range-checked.
  int64_t ParseRaw(const std::string& text, int64_t min, int64_t max) const;
  [[noreturn]] void TooBig() const;
  [[noreturn]] void TooSmall() const;

 private:
  TIntKind kind_;
  std::string displayMode_ = "HEX";
};

// The six integer classes differ only in their kind and class name.
template <class Kind>
class TIntVarItemOf final : public TIntVarItem {
 public:
  TIntVarItemOf(const TVarClass& c, IVariableOwner& o, bool user, TDirItem* d)
      : TIntVarItem(c, o, user, d, Kind::kKind) {}
  const char* ClassName() const override { return Kind::kClassName; }
};

namespace varkinds {
struct UInt16 { static constexpr TIntKind kKind{"UInt16", 2, false}; static constexpr const char* kClassName = "TUInt16VarItem"; };
struct SInt16 { static constexpr TIntKind kKind{"SInt16", 2, true}; static constexpr const char* kClassName = "TSInt16VarItem"; };
struct UInt32 { static constexpr TIntKind kKind{"UInt32", 4, false}; static constexpr const char* kClassName = "TUInt32VarItem"; };
struct SInt32 { static constexpr TIntKind kKind{"SInt32", 4, true}; static constexpr const char* kClassName = "TSInt32VarItem"; };
struct UInt48 { static constexpr TIntKind kKind{"UInt48", 6, false}; static constexpr const char* kClassName = "TUInt48VarItem"; };
struct SInt48 { static constexpr TIntKind kKind{"SInt48", 6, true}; static constexpr const char* kClassName = "TSInt48VarItem"; };
}  // namespace varkinds

// The integer kind of a variable type code (1..6), nullptr for the others.
const TIntKind* IntKindOfTypeCode(uint8_t typeCode);

using TUInt16VarItem = TIntVarItemOf<varkinds::UInt16>;
using TSInt16VarItem = TIntVarItemOf<varkinds::SInt16>;
using TUInt32VarItem = TIntVarItemOf<varkinds::UInt32>;
using TSInt32VarItem = TIntVarItemOf<varkinds::SInt32>;
using TUInt48VarItem = TIntVarItemOf<varkinds::UInt48>;
using TSInt48VarItem = TIntVarItemOf<varkinds::SInt48>;

// The drive's float (DriveFloat.h) in SCALED, without Scale, Offset or
// unit; HEX, DEC (signed) and BIN show the raw word.
class TFloat32VarItem final : public TIntVarItem {
 public:
  TFloat32VarItem(const TVarClass& c, IVariableOwner& o, bool user, TDirItem* d)
      : TIntVarItem(c, o, user, d, TIntKind{"Float32", 4, false}) {}
  const char* ClassName() const override { return "TFloat32VarItem"; }
  std::string DataToDispStr(const std::string& data) const override;
  std::string DispStrToData(const std::string& text) const override;
};
