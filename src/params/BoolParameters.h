#pragma once
// Boolean parameters: a 16-bit word of the drive (Bool16), and the
// children of radio and check directories, which show and set one value or
// bits of their parent's word. A boolean may set visibility flags ("SetVFlag")
// while it is true and visible.
#include <vector>

#include "params/DriveValue.h"
#include "params/Parameter.h"

class TGenericBoolParameter : public TParameter {
 public:
  TGenericBoolParameter(IParameterHost& host, const TSLNamedCollection& description);
  const char* ClassName() const override { return "TGenericBoolParameter"; }

  // "On" / "Off"; accepts those, "TRUE", "FALSE", "1", "0" in any case.
  void GetText(std::string& text, std::string& unitText, TUnitSystem system) const override;
  void SetText(std::string_view text, TUnitSystem system) override;
  const std::vector<TVisibilityFlag*>& SetFlags() const { return setFlags_; }

 private:
  std::vector<TVisibilityFlag*> setFlags_;
};

class TBool16Parameter final : public TGenericBoolParameter {
 public:
  TBool16Parameter(IParameterHost& host, const TSLNamedCollection& description);
  const char* ClassName() const override { return "TBool16Parameter"; }
  bool GetBool() const override;
  void SetBool(bool value) override;
  void SetDefault(TUnitSystem system) override;
  uint32_t GetRamAddress() const override { return value_.RamAddress; }
  uint32_t GetRamBitAddress() const override { return value_.RamBitAddress; }
  TDriveValue* DriveValue() override { return &value_; }
  int64_t DefValue = 0;

 private:
  TDriveValue value_{2, false};
};

// A child of a choice directory: its requests and validity are its
// parent's, its value a reading of the parent's word.
class TChoiceChildParameter : public TGenericBoolParameter {
 public:
  TChoiceChildParameter(IParameterHost& host, const TSLNamedCollection& description);
  const TParameter& ValueOwner() const override {
    return Parent != nullptr ? *Parent : static_cast<const TParameter&>(*this);
  }
  void PrepareVisibility(bool online) override;
  int64_t ChildValue = 0;

 protected:
  // The parent's value; raises when the child stands under no value.
  TDriveValue& ParentValue() const;
};

// True when the parent's value equals ChildValue; set true, it makes the
// parent's new value ChildValue; set false, it does nothing.
class TRadioChildParameter : public TChoiceChildParameter {
 public:
  using TChoiceChildParameter::TChoiceChildParameter;
  const char* ClassName() const override { return "TRadioChildParameter"; }
  bool GetBool() const override;
  void SetBool(bool value) override;
};

class TRadioChildBitParameter final : public TRadioChildParameter {
 public:
  using TRadioChildParameter::TRadioChildParameter;
  const char* ClassName() const override { return "TRadioChildBitParameter"; }
};

// True when the parent's value shares a bit with ChildValue; setting it
// sets or clears those bits in the parent's new value.
class TCheckChildParameter final : public TChoiceChildParameter {
 public:
  using TChoiceChildParameter::TChoiceChildParameter;
  const char* ClassName() const override { return "TCheckChildParameter"; }
  bool GetBool() const override;
  void SetBool(bool value) override;
};
