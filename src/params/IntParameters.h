#pragma once
// The integer parameter kinds: 16, 32 and 48 bits, signed and unsigned,
// shown scaled in the engineer's unit system or as hexadecimal, decimal or
// binary digits, and checked against the kind and then against the
// description's minimum and maximum before they become the new value.
#include "params/DriveValue.h"
#include "params/IntegerText.h"
#include "params/Parameter.h"

class TGenericIntParameter : public TParameter {
 public:
  TGenericIntParameter(IParameterHost& host, const TSLNamedCollection& description, const TIntKind& kind);
  const char* ClassName() const override { return "TGenericIntParameter"; }

  void GetText(std::string& text, std::string& unitText, TUnitSystem system) const override;
  void SetText(std::string_view text, TUnitSystem system) override;
  double GetScaledValue(TUnitSystem system) const override;
  void SetDefault(TUnitSystem system) override;
  bool IsNumeric() const override { return true; }
  uint32_t GetRamAddress() const override { return value_.RamAddress; }
  void GetUnit(double& factor, std::string& unitName, TUnitSystem system) const override;
  TDriveValue* DriveValue() override { return &value_; }

  // Raises EParameterMinValueError / EParameterMaxValueError outside the
  // description's limits; sets the new value otherwise.
  virtual void CheckAndSet(TUnitSystem system, int64_t value);
  virtual void GetDefaultText(std::string& text, std::string& unitText, TUnitSystem system) const;
  virtual void GetMinText(std::string& text, std::string& unitText, TUnitSystem system) const;
  virtual void GetMaxText(std::string& text, std::string& unitText, TUnitSystem system) const;

  const TIntKind& Kind() const { return kind_; }
  const TDeviceUnit* Unit() const { return unit_; }
  int64_t UUID = 0;
  int64_t MinValue = 0;
  int64_t MaxValue = 0;
  int64_t DefValue = 0;

 protected:
  // A value in the display mode (scaled only, for the 48-bit kinds' limits).
  void Format(int64_t value, bool scaledOnly, std::string& text, std::string& unitText, TUnitSystem system) const;
  int64_t ParseScaled(std::string_view text, TUnitSystem system) const;

 private:
  const TIntKind& kind_;
  const TDeviceUnit* unit_ = nullptr;
  TDriveValue value_;
};

#define DV_INT_PARAMETER(Class, Kind)                                                   \
  class Class final : public TGenericIntParameter {                                     \
   public:                                                                              \
    Class(IParameterHost& host, const TSLNamedCollection& description)                  \
        : TGenericIntParameter(host, description, Kind) {}                              \
    const char* ClassName() const override { return #Class; }                           \
  };

namespace intkinds {
extern const TIntKind kUInt16, kSInt16, kUInt32, kSInt32, kUInt48, kSInt48;
}

DV_INT_PARAMETER(TUInt16Parameter, intkinds::kUInt16)
DV_INT_PARAMETER(TSInt16Parameter, intkinds::kSInt16)
DV_INT_PARAMETER(TUInt32Parameter, intkinds::kUInt32)
DV_INT_PARAMETER(TSInt32Parameter, intkinds::kSInt32)
DV_INT_PARAMETER(TUInt48Parameter, intkinds::kUInt48)
DV_INT_PARAMETER(TSInt48Parameter, intkinds::kSInt48)
#undef DV_INT_PARAMETER
